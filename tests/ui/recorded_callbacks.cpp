/*
 * Installs a recording function in the callback registry under each name in the program's
 * callback-name table. Each call appends a Call to one shared log and returns 100 plus that name's
 * index. Tests read the log through calls() and countOf, and resultOf gives the value a recorder
 * returns. registerRecordedCallbacks must run before any panel loads, because loading resolves
 * callback names against the registry.
 */
#include "tests/ui/recorded_callbacks.h"

#include "gui/panels/callback_names.h"

#include <array>
#include <utility>

namespace uitest {

namespace {

constexpr const auto& kNames = korvalix::kCallbackNames;

// One instantiation per index, so each function knows its own name with no stored state. Index 3,
// for example, logs kNames[3] and returns 103.
template <std::size_t I>
int recorded(const ui::EventInfo& e)
{
    calls().push_back({QString::fromLatin1(kNames[I]), e.panel, e.control, e.event});
    return 100 + static_cast<int>(I);
}

// The comma fold adds every name, in table order.
template <std::size_t... I>
void registerAll(std::index_sequence<I...>)
{
    (ui::CallbackRegistry::instance().add(QString::fromLatin1(kNames[I]), &recorded<I>), ...);
}

}  // namespace

const std::vector<QString>& callbackNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> out;
        for (const char* n : kNames)
            out.push_back(QString::fromLatin1(n));
        return out;
    }();
    return names;
}

void registerRecordedCallbacks()
{
    registerAll(std::make_index_sequence<kNames.size()>{});
}

int resultOf(const QString& callback)
{
    const auto& names = callbackNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == callback)
            return 100 + static_cast<int>(i);
    // Returns -1 when the name is not in the table.
    return -1;
}

std::vector<Call>& calls()
{
    // One log shared by all recorders; PanelTest::SetUp clears it.
    static std::vector<Call> log;
    return log;
}

int countOf(const QString& callback, ui::Event ev)
{
    int n = 0;
    for (const Call& c : calls())
        n += c.callback == callback && c.event == ev;
    return n;
}

}  // namespace uitest
