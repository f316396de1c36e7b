/*
 * Points a new App's view at its own to-do lines, and at its end joins the version check before
 * destroying the page graphics.
 */
#include "app/app.h"

#include "update/version_check.h"

App::App() { view.edited = &todo.lines; }

App::~App() {
    joinVersionCheck(*this);
    destroyPageGraphics(*this);
}
