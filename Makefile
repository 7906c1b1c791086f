# Romika: `make play` builds and starts the desktop game; `make test` builds and runs every test.
BUILD ?= build
DESKTOP := $(BUILD)/desktop
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup setup-all build play test clean format install package web play-web test-web

all: build

setup:
	@bash scripts/setup.sh

setup-all:
	@bash scripts/setup.sh --all

$(DESKTOP)/CMakeCache.txt:
	cmake -S . -B $(DESKTOP) -DCMAKE_BUILD_TYPE=Release

build: setup $(DESKTOP)/CMakeCache.txt
	cmake --build $(DESKTOP) -j $(JOBS)

play: build
	cd $(DESKTOP) && ./romika

test: setup-all build
	cd $(DESKTOP) && ctest --output-on-failure -j $(JOBS)
	@BUILD=$(BUILD) bash scripts/test-web.sh

web: setup-all
	@BUILD=$(BUILD) bash scripts/build-web.sh

play-web: web
	@BUILD=$(BUILD) bash scripts/serve-web.sh

test-web: setup-all
	@BUILD=$(BUILD) bash scripts/test-web.sh

install: build
	cmake --install $(DESKTOP)

package: build
	cd $(DESKTOP) && cpack -G DEB

format:
	clang-format -i src/*.cpp src/*.hpp tests/*.cpp tests/support/*.hpp tests/support/*.cpp

clean:
	rm -rf $(BUILD)
