// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store of the user ("the registry"): a main key with values
// and a "settings" subkey. Names are addressed as "value" or "settings/value".
#pragma once
#include <cstdint>
#include <string>

namespace plat {

enum class StoreStatus { Ok, KeyMissing, ValueMissing, Unreadable };

// Key existence: "" is the main key, "settings" the subkey.
bool storeKeyExists(const std::string& key);
// Whether the key can be created. On this platform's store a key comes into
// being with its first value, so this only checks that the store is writable.
bool storeCreateKey(const std::string& key);
StoreStatus storeReadString(const std::string& name, std::string& out);
StoreStatus storeReadNumber(const std::string& name, std::uint32_t& out);
bool storeWriteString(const std::string& name, const std::string& value);
bool storeWriteNumber(const std::string& name, std::uint32_t value);
void storeSync();
// While held, storeSync only notes that values wait to go to disk; letting
// go writes them. A start holds them until its first frame is shown, as the
// flushes to disk would otherwise delay it.
void storeHoldSync(bool hold);
// Why the store's file could not be used (a pipe or a device in its place, a
// file too large to be settings), empty when it is used. The run then keeps
// its settings in memory and writes none.
std::string storeTrouble();

}  // namespace plat
