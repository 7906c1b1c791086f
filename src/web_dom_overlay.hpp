// The browser overlay: the game's texts, menus and dialogs handed to the hosting page as a
// JSON state record, and the page's action words applied to the game.
#pragma once

namespace romika {

class MultiSelectGame;

// Installs the overlay on a constructed game in the web flavour; returns the game untouched
// on the desktop.
MultiSelectGame& apply_web_dom_overlay(MultiSelectGame& game);

} // namespace romika
