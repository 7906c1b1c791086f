# Romika: `make play` builds and starts the desktop game; `make test` builds and runs every test.
BUILD ?= build
DESKTOP := $(BUILD)/desktop
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup setup-all setup-windows build play test clean format install package web play-web test-web sanitize memcheck fuzz soak bench windows test-windows

all: build

setup:
	@bash scripts/setup.sh

setup-all:
	@bash scripts/setup.sh --all

setup-windows:
	@bash scripts/setup.sh --windows

$(DESKTOP)/CMakeCache.txt:
	cmake --preset desktop -B $(DESKTOP)

build: setup $(DESKTOP)/CMakeCache.txt
	cmake --build $(DESKTOP) -j $(JOBS)

play: build
	cd $(DESKTOP) && ./romika

test: setup-all build
	cd $(DESKTOP) && ctest --output-on-failure -j $(JOBS)
	@SANITIZE_BUILD=$(BUILD)/sanitize bash scripts/test-sanitizers.sh
	@FUZZ_BUILD=$(BUILD)/fuzz bash scripts/fuzz.sh 5
	@MEMCHECK_BUILD=$(BUILD)/memcheck bash scripts/memcheck.sh
	@BUILD=$(BUILD) bash scripts/test-web.sh
	@$(MAKE) --no-print-directory test-windows

sanitize: setup-all
	@SANITIZE_BUILD=$(BUILD)/sanitize bash scripts/test-sanitizers.sh

memcheck: setup-all
	@MEMCHECK_BUILD=$(BUILD)/memcheck bash scripts/memcheck.sh

fuzz: setup-all
	@FUZZ_BUILD=$(BUILD)/fuzz bash scripts/fuzz.sh 60

bench: setup
	@BENCH_BUILD=$(BUILD)/bench bash scripts/bench.sh

soak: setup-all build
	@SOAK_BUILD=$(DESKTOP) bash scripts/soak.sh 200000

web: setup-all
	@BUILD=$(BUILD) bash scripts/build-web.sh

play-web: web
	@BUILD=$(BUILD) bash scripts/serve-web.sh

test-web: setup-all
	@BUILD=$(BUILD) bash scripts/test-web.sh

# The Windows program, cross-built: build/windows/ gets the portable zip and the installer.
windows: setup-windows
	@BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/build-windows.sh

# Its unit and engine tests, and the whole program, under Wine (compared with the Linux build).
test-windows: build windows
	cd $(BUILD)/windows-build && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(DESKTOP)

package: build
	cd $(DESKTOP) && cpack -G DEB

format:
	clang-format -i src/*.cpp src/*.hpp tests/*.cpp tests/support/*.hpp tests/support/*.cpp \
		bench/*.cpp bench/*.hpp tools/*.cpp tools/*.hpp fuzz/*.cpp

clean:
	rm -rf $(BUILD)
