#include "settings/settings_registry.h"

#include "settings/ini_file.h"
#include "settings/setting_table.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorbit {

bool SettingsRegistry::Join(SettingsSlot slot, int order, Step load, Step save) {
    const int position = static_cast<int>(slot);
    if (position < kFirstSettingsSlot || position > kLastSettingsSlot)
        return false;
    // After every step that comes before or with this one: equal keys keep
    // the order of joining.
    const auto at = std::upper_bound(steps_.begin(), steps_.end(), std::pair(position, order),
                                     [](const std::pair<int, int>& key, const Entry& e) {
                                         return key < std::pair(e.slot, e.order);
                                     });
    steps_.insert(at, Entry{position, order, std::move(load), std::move(save)});
    return true;
}

void SettingsRegistry::RunLoad(std::string_view path) const {
    for (const Entry& e : steps_)
        if (e.load)
            e.load(path);
}

SettingsRegistry SettingsRegistry::OnlySlot(SettingsSlot slot) const {
    SettingsRegistry part;
    for (const Entry& e : steps_)
        if (e.slot == static_cast<int>(slot))
            part.steps_.push_back(e);
    return part;
}

void SettingsRegistry::RunSave(std::string_view path) const {
    for (const Entry& e : steps_)
        if (e.save)
            e.save(path);
}

int LoadAllSettings(const SettingsRegistry& registry, std::string_view path, std::string* error,
                    std::vector<std::string>* replacedKeys) {
    OutOfRangeSettings outOfRange;
    // A session that is already open on the path (a caller that also reads
    // other keys) serves as it is.
    std::optional<ProfileSession> session;
    if (ProfileSession::For(path) == nullptr)
        session.emplace(path);
    registry.RunLoad(path);
    if (error != nullptr)
        *error = session ? session->readError() : std::string();
    // A loader that also writes a key (a repaired value) has it written.
    if (session)
        session->Commit();
    if (replacedKeys != nullptr)
        *replacedKeys = outOfRange.Lines();
    return 1;
}

int SaveAllSettings(const SettingsRegistry& registry, std::string_view path, std::string* error) {
    ProfileSession* outer = ProfileSession::For(path);
    if (outer != nullptr) {
        // The caller writes more keys and commits them all at once.
        registry.RunSave(path);
        return 1;
    }
    ProfileSession session(path);
    registry.RunSave(path);
    if (session.Commit())
        return 1;
    if (error != nullptr)
        *error = session.error();
    return 0;
}

} // namespace quorbit
