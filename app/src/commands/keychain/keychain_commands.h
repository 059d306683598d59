// The keychain commands: the interface reads, stores and removes secrets
// addressed by a key. Failures are message texts that name the key and the
// keychain's description, never the secret.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/result.h"

namespace tb {

// The secret stored under `key`, or nullopt when there is none.
Result<std::optional<std::string>, std::string> keychain_get_secret(const std::string& key);

// Stores `value` under `key`, creating the item or replacing its secret.
Result<std::monostate, std::string> keychain_set_secret(const std::string& key,
                                                        const std::string& value);

// Removes the item of `key`; succeeds as well when there was none.
Result<std::monostate, std::string> keychain_remove_secret(const std::string& key);

}  // namespace tb
