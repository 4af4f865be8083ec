#pragma once
// Where the receivers of a message channel put their sockets: one private folder per user
// ($XDG_RUNTIME_DIR/virelo, else virelo-<uid> in the temporary directory), one subfolder per
// channel name.
#include <optional>
#include <string>

namespace virelo {

// The per-user root, created 0700. Refused (nullopt, with a reason) when it is not a plain
// directory owned by this user, so another user cannot plant or read our sockets.
std::optional<std::string> channelRoot(std::string* error = nullptr);

// A channel name that can be a folder name: not empty, no '/', not "." or "..".
bool isValidChannelName(const std::string& name);

// root/<name>, created 0700 under the same checks.
std::optional<std::string> channelFolder(const std::string& name, std::string* error = nullptr);

// Creates `path` 0700 when missing; true when it is then a real directory owned by this user
// with no access for others (a wider mode of our own folder is narrowed).
bool ensurePrivateFolder(const std::string& path, std::string* error = nullptr);

} // namespace virelo
