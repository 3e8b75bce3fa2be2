// SPDX-License-Identifier: Apache-2.0
// openssh_key.h: private keys in the files of OpenSSH.
#ifndef VESK2_TOOLS_OPENSSH_KEY_H
#define VESK2_TOOLS_OPENSSH_KEY_H

#include <string>

#include "tools/vesk2/keys/keys.h"

namespace vesk2_command {

inline constexpr std::string_view kOpensshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";

// ReadOpensshKey reads a key that is not under a passphrase: libcrypto does not know how OpenSSH
// makes a key of one. Trouble says how to convert it.
CryptoKey ReadOpensshKey(const Secret& pem, const std::string& path);

}  // namespace vesk2_command

#endif  // VESK2_TOOLS_OPENSSH_KEY_H
