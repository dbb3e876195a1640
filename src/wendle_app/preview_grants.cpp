/*
 * Approves the whole manifest, then holds back a set of permissions under the plugin's id: one
 * with `trust`, five without.
 */
#include "wendle_app/preview_grants.hpp"

namespace wendle_app {

void preview_grants(
    wendle_plugin::manifest::Manifest const& manifest, bool trust, wendle_plugin::grants::Grants& grants)
{
    using wendle_plugin::permission::Permission;
    grants.approve(manifest);
    // `Ipc` is in the set from the start, so `trust` doesn't free it.
    wendle_plugin::permission::Set held { Permission::Ipc };
    if (!trust) {
        for (Permission reach :
            { Permission::Net, Permission::Accounts, Permission::ClipboardRead, Permission::LinksOpen })
            held.insert(reach);
    }
    grants.hold_back(manifest.id.text(), held);
}

} // namespace wendle_app
