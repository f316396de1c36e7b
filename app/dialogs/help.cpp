// SPDX-License-Identifier: GPL-3.0-or-later
// The program explains itself in two small boxes and sends the user to the
// maker's web pages for everything longer.
#include "app/dialogs/help.h"

#include "app/dialogs/version_check.h"
#include "app/state/app.h"
#include "app/state/ids.h"
#include "app/view/render.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/services.h"

namespace {

struct MakerPage {
    int command;
    const char* path;
};

constexpr MakerPage MakerPages[] = {
    {CmdComment, "/SendComment.html"},       {CmdDonate, "/klemmoradonate.html"},
    {CmdHelpScores, "/helpdelscore.html"},   {CmdHelpSettings, "/helpsettings.html"},
    {CmdBooks, "/suggestread.html"},         {CmdComingSoon, "/comingsoon.html"},
    {CmdTools, "/recommendedtools.html"},
};

constexpr const char* DonatePath = "/klemmoradonate.html";

// CmdAboutDark darkens what differs from the clean skin; nothing is
// invalidated, so the screen shows it only after the next repaint there.
void darkenShownPage(App& a) {
    if (!a.gfx.created) return;
    int page = a.view.currentPage;
    plat::blit(surf(a, page, FocusedPage), 60, 60, 540, 835, surf(a, page, FocusedSkin), 60, 60, plat::Rop::And);
}

}  // namespace

void showAboutBox(App& a, bool darkenFirst) {
    if (darkenFirst) darkenShownPage(a);
    plat::Dialog d;
    d.templateName = plat::dlg::About.templateName;
    // Only OK (or Enter) closes the box; it has no close box and ignores Escape.
    d.onCommand = [](plat::Dialog& dlg, int id) {
        if (id != plat::IdOk) return false;
        dlg.result = id;
        return true;
    };
    plat::runDialog(d);
}

void showHelpBox(App& a) {
    plat::Dialog d;
    d.templateName = plat::dlg::Help.templateName;
    // Escape and the caption's close box are ignored: the box stays open.
    d.onCommand = [&a](plat::Dialog& dlg, int id) {
        if (id == plat::dlg::HelpWebsite) openPageForCommand(a, CmdComment);
        else if (id != plat::IdOk) return false;
        dlg.result = id;
        return true;
    };
    plat::runDialog(d);
}

void openMakerPage(App&, const std::string& path) { plat::openUrl(siteRoot() + path); }

void openPageForCommand(App& a, int command) {
    for (const MakerPage& p : MakerPages)
        if (p.command == command) return openMakerPage(a, p.path);
}

void donationPrompt(App& a) {
    int answer = plat::messageBox({"Klemmora is free!\n\nPlease consider donating a small amount\nto support its "
                                   "project.\n\nWant to know more?",
                                   MainTitle, plat::MbYesNo | plat::MbIconInformation, false});
    if (answer == plat::IdYes) openMakerPage(a, DonatePath);
}

std::string supportAddress() { return "support@klemmora.org"; }
