// Every control name the code uses (ctl::kAllNames) against the resource
// file: the control is there, where the code looks for it, and it is the kind
// of control the code treats it as.

#include "tests/ui/panel_fixture.h"

#include <QComboBox>
#include <QTabWidget>

namespace uitest {
namespace {

// The widget class behind each kind of control. A kind added to ctl::Kind
// without a line here fails to compile (-Wswitch).
const char* WidgetClassOf(ctl::Kind kind)
{
    switch (kind) {
        case ctl::Kind::Panel:
            return "QWidget";
        case ctl::Kind::Button:
            return "QPushButton";
        case ctl::Kind::Ring:
        case ctl::Kind::EditableRing:
            return "QComboBox";
        case ctl::Kind::Integer:
            return "QSpinBox";
        case ctl::Kind::Real:
            return "QDoubleSpinBox";
        case ctl::Kind::TextField:
            return "QLineEdit";
        case ctl::Kind::TextBox:
            return "QPlainTextEdit";
        case ctl::Kind::Label:
            return "QLabel";
        case ctl::Kind::Indicator:
            return "ui::ColourIndicator";
        case ctl::Kind::ProgressBar:
            return "QProgressBar";
        case ctl::Kind::Tabs:
            return "QTabWidget";
        case ctl::Kind::Graph:
            return "ui::PageGraph";
        case ctl::Kind::Coefficient:
            return "ui::CoefficientField";
    }
    return "?";
}

void ExpectKind(QWidget* w, const ctl::ControlName& name)
{
    const char* cls = WidgetClassOf(name.kind());
    EXPECT_TRUE(w->inherits(cls)) << "a " << w->metaObject()->className() << ", expected a " << cls;
    // A coefficient field is a line edit that keeps a double: no plain text field.
    if (name.kind() == ctl::Kind::TextField) {
        EXPECT_FALSE(w->inherits("ui::CoefficientField"));
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        EXPECT_EQ(combo->isEditable(), name.kind() == ctl::Kind::EditableRing);
    }
}

using UiControlNamesTest = PanelTest;

TEST_F(UiControlNamesTest, EveryNameOfTheCodeIsInTheResourceFileWhereAndAsTheCodeExpects)
{
    // The tab controls hold the pages the code counts with.
    for (const ctl::ControlName& tab : {ctl::TAB_DATA, ctl::TAB_CF}) {
        auto* tabs = as<QTabWidget>(*main_, tab);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), ctl::kPagesPerTab);
    }
    for (const ctl::ControlName& name : ctl::kAllNames) {
        const QString text = name;
        SCOPED_TRACE(text.toStdString());
        std::vector<std::pair<ui::Panel*, QString>> at;
        const auto onPages = [&](const ctl::ControlName& tab, int pages) {
            for (int page = 0; page < pages; ++page)
                at.push_back({main_.get(), QStringLiteral("%1#%2/%3").arg(tab).arg(page).arg(text)});
        };
        switch (name.where()) {
            case ctl::Where::Window: {
                ui::LoadResult window = ui::loadPanel(resourceFile(), name, {});
                ASSERT_TRUE(window.panel) << window.error.toStdString();
                EXPECT_EQ(window.panel->widget()->objectName(), text);
                EXPECT_TRUE(window.panel->widget()->isWindow());
                ExpectKind(window.panel->widget(), name);
                break;
            }
            case ctl::Where::MainPanel:
                at.push_back({main_.get(), text});
                break;
            case ctl::Where::InterfacePanel:
                at.push_back({iface_.get(), text});
                break;
            case ctl::Where::BothPanels:
                at.push_back({main_.get(), text});
                at.push_back({iface_.get(), text});
                break;
            case ctl::Where::EveryPage:
                onPages(ctl::TAB_DATA, ctl::kPagesPerTab);
                onPages(ctl::TAB_CF, ctl::kPagesPerTab);
                break;
            case ctl::Where::ChannelDataPages:
                onPages(ctl::TAB_DATA, korvalix::kMaxChannels);
                break;
        }
        ASSERT_EQ(at.empty(), name.where() == ctl::Where::Window);
        for (const auto& [panel, path] : at) {
            SCOPED_TRACE(path.toStdString());
            QWidget* w = widgetOf(*panel, path);
            ASSERT_NE(w, nullptr) << "not in the resource file";
            ExpectKind(w, name);
        }
    }
}

}  // namespace
}  // namespace uitest
