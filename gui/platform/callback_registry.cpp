#include "gui/platform/ui.h"

namespace ui {

CallbackRegistry& CallbackRegistry::instance()
{
    static CallbackRegistry registry;
    return registry;
}

void CallbackRegistry::add(const QString& name, Callback cb)
{
    // A later registration replaces an earlier one, so tests can put their own
    // functions in place of the application's.
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = cb;
            return;
        }
    }
    entries_.emplace_back(name, cb);
}

Callback CallbackRegistry::find(const QString& name) const
{
    for (const auto& entry : entries_)
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

void CallbackRegistry::remove(const QString& name)
{
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == name; });
}

QStringList CallbackRegistry::names() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(entries_.size()));
    for (const auto& entry : entries_)
        out << entry.first;
    return out;
}

}  // namespace ui
