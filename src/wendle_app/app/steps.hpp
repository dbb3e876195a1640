#pragma once

// The application's steps by area, each a struct of stateless functions on the
// application in a header of its own (app/<area>_steps.hpp). They are nested
// here so that one friend declaration in `WendleApp` lets all of them reach
// its inside.

namespace wendle_app::app {

struct Steps {
    struct ActionsSteps;
    struct AnswerClipboardSteps;
    struct AnswerNotesSteps;
    struct AppBuildSteps;
    struct AutosaveSteps;
    struct BackdropSteps;
    struct BoardExportSteps;
    struct BoardsSteps;
    struct CommandsSteps;
    struct CompareSteps;
    struct DeletingSteps;
    struct ExportSteps;
    struct FavouritesSteps;
    struct FoldersSteps;
    struct FollowSteps;
    struct FrameSteps;
    struct KeptTypingSteps;
    struct HighlightSteps;
    struct LaunchesSteps;
    struct LinksSteps;
    struct LiveSteps;
    struct LooksSteps;
    struct NewVaultSteps;
    struct OpeningSteps;
    struct OutlineSteps;
    struct OutsideSteps;
    struct OverlaysSteps;
    struct PaletteSteps;
    struct PaneSteps;
    struct PendingSteps;
    struct PicturesSteps;
    struct PluginsSteps;
    struct RelocateSteps;
    struct SavingSteps;
    struct PluginFilesSteps;
    struct SealingSteps;
    struct SettingsActionsSteps;
    struct SettingsSteps;
    struct SidePanelSteps;
    struct SidebarItemsSteps;
    struct SoundsSteps;
    struct SpellingSteps;
    struct StartedSteps;
    struct StatusbarSteps;
    struct StripsSteps;
    struct TabsSteps;
    struct TemplatesSteps;
    struct TimingsSteps;
    struct TitlebarSteps;
    struct UpkeepSteps;
    struct VaultFilesSteps;
    struct VaultsSteps;
    struct WaypointsSteps;
    struct WorkspaceSteps;
    // The frame's attachment step, by parts (app/attachments.cpp).
    struct AttachStep;
};

} // namespace wendle_app::app
