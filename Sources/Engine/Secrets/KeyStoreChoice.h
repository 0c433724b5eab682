#pragma once

#include "Engine/Secrets/CodeSigningInfo.h"
#include "Engine/Secrets/FileKeyStore.h"
#include "Protocols/KeychainAccessing.h"

#include <QString>
#include <functional>
#include <memory>

namespace vimo {

// Where the vault key lives, chosen once at launch by the composition root.
namespace KeyStoreChoice {

using KeychainFactory = std::function<std::shared_ptr<KeychainAccessing>()>;

// Team-signed builds keep the key in the keychain (after moving a file key into it); every other build keeps it in
// the key file of the data folder. `makeKeychain` is only called for a team-signed build.
std::shared_ptr<KeychainAccessing> choose(const CodeSigningInfo& signing, const QString& dataDirectory,
                                          const KeychainFactory& makeKeychain);

// Moves the key file into the keychain when the keychain has no key yet. Never throws; failures are logged without
// the key. Returns the store the vault must use: the keychain, except while a key file exists that could not be
// moved (unreadable, the keychain could not be read, or it refused the key): then the file store, so that the vault
// keeps using that key rather than minting a new one that would orphan everything sealed so far.
std::shared_ptr<KeychainAccessing> migratingToKeychain(const FileKeyStore& from,
                                                       std::shared_ptr<KeychainAccessing> keychain);

} // namespace KeyStoreChoice
} // namespace vimo
