#include "gui/platform/accessibility.h"
#include "gui/platform/coefficient_field.h"
#include "gui/platform/colour_indicator.h"
#include "gui/platform/control_values.h"
#include "gui/platform/event_binding.h"
#include "gui/platform/page_graph.h"
#include "gui/platform/qt_panel.h"
#include "gui/platform/refreshed_list.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QUiLoader>
#include <QXmlStreamReader>

namespace ui {

namespace {

// Creates the project's own widget classes named in the resource file.
class WidgetFactory final : public QUiLoader {
public:
    using QUiLoader::QUiLoader;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        QWidget* w = nullptr;
        if (className == QLatin1String("PageGraph"))
            w = new PageGraph(parent);
        else if (className == QLatin1String("CoefficientField"))
            w = new CoefficientField(parent);
        else if (className == QLatin1String("ColourIndicator"))
            w = new ColourIndicator(parent);
        else if (className == QLatin1String("RefreshedList"))
            w = new RefreshedList(parent);
        else
            return QUiLoader::createWidget(className, parent, name);
        w->setObjectName(name);
        return w;
    }
};

QString xmlError(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    if (!xml.hasError())
        return {};
    return QStringLiteral("line %1, column %2: %3")
        .arg(xml.lineNumber())
        .arg(xml.columnNumber())
        .arg(xml.errorString());
}

// Applies `f` to the panel and to every tab page panel below it.
template <class F>
void forEachScope(QtPanel* panel, F&& f)
{
    f(panel);
    for (QtPanel* page : panel->pages())
        forEachScope(page, f);
}

// A label names its control by object name; names repeat from page to page
// (every page has its GRAPH), so the caption must find the one in its own scope.
void scopeBuddies(QtPanel* scope)
{
    for (QLabel* label : scope->widget()->findChildren<QLabel*>()) {
        if (!label->buddy())
            continue;
        if (QWidget* own = scope->controls().value(label->buddy()->objectName());
            own && scope->controls().value(label->objectName()) == label)
            label->setBuddy(own);
    }
}

QString callbackName(const QWidget* w)
{
    return w->property("callback").toString();
}

// Stage 1: the file's bytes, which must be well-formed XML.
bool readPanelFile(const QString& file, QByteArray& bytes, QString& error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(file, f.errorString());
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
        return false;
    }
    if (const QString err = xmlError(bytes); !err.isEmpty()) {
        error = QStringLiteral("%1 is not a valid panel file (%2)").arg(file, err);
        return false;
    }
    return true;
}

// Stage 2: the widgets of the file, of which only the named panel is kept, as
// a window of its own.
std::unique_ptr<QWidget> buildWindow(const QByteArray& bytes, const QString& file, const QString& panelName,
                                     QString& error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    WidgetFactory factory;
    std::unique_ptr<QWidget> root(factory.load(&buffer, nullptr));
    if (!root) {
        error = QStringLiteral("%1 is not a valid panel file (%2)").arg(file, factory.errorString());
        return nullptr;
    }
    std::unique_ptr<QWidget> window(root->findChild<QWidget*>(panelName, Qt::FindDirectChildrenOnly));
    if (!window) {
        error = QStringLiteral("%1 has no panel %2").arg(file, panelName);
        return nullptr;
    }
    const QSize size = window->size();
    window->setParent(nullptr, Qt::Window);
    window->resize(size);
    return window;  // `root` and the rest of the file go
}

// Stage 3: what the code needs to find on the panel.
QStringList missingControls(QtPanel& panel, const QStringList& requiredControls)
{
    QStringList missing;
    for (const QString& name : requiredControls)
        if (!panel.find(name))
            missing << name;
    return missing;
}

// Stage 4: what the resource file cannot say itself: captions find their
// control within their own page, editable lists get their editor's limit.
void prepareControls(QtPanel& panel)
{
    forEachScope(&panel, [](QtPanel* scope) {
        scopeBuddies(scope);
        for (QComboBox* combo : scope->widget()->findChildren<QComboBox*>()) {
            values::applyItemValues(combo);
            if (const QVariant max = combo->property("maxLength"); max.isValid() && combo->lineEdit())
                combo->lineEdit()->setMaxLength(max.toInt());
        }
    });
}

// Stage 4b: the keyboard. Tab follows the order the resource file gives in
// the panel's "tabOrder" (names as for find(), "TAB#page/CONTROL" on tab
// pages); the scroll arrows of a tab row take no focus, the row itself does.
void prepareKeyboard(QtPanel& panel)
{
    QWidget* previous = nullptr;
    for (const QString& name :
         panel.widget()->property("tabOrder").toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QWidget* w = panel.find(name.trimmed());
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    for (QTabBar* bar : panel.widget()->findChildren<QTabBar*>())
        for (QToolButton* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            arrow->setFocusPolicy(Qt::NoFocus);
}

// Stage 5: every callback the panel and its controls name, from the registry;
// returns the names the registry does not know.
QStringList attachCallbacks(QtPanel& panel)
{
    QStringList unresolved;
    const auto& registry = CallbackRegistry::instance();
    forEachScope(&panel, [&](QtPanel* scope) {
        if (const QString cb = callbackName(scope->widget()); !cb.isEmpty()) {
            if (Callback fn = registry.find(cb))
                scope->setCallback(QString(), fn);
            else
                unresolved << QStringLiteral("%1 (panel %2)").arg(cb, scope->widget()->objectName());
        }
        for (auto it = scope->controls().cbegin(); it != scope->controls().cend(); ++it) {
            const QString cb = callbackName(it.value());
            if (cb.isEmpty() || it.value() == scope->widget())
                continue;
            if (Callback fn = registry.find(cb))
                scope->setCallback(it.key(), fn);
            else
                unresolved << QStringLiteral("%1 (control %2)").arg(cb, it.key());
        }
    });
    unresolved.sort();
    return unresolved;
}

// Stage 6: the widgets' events reach the callbacks.
void bindEvents(QtPanel& panel)
{
    forEachScope(&panel, [](QtPanel* scope) {
        if (scope->callback(QString()) && !scope->widget()->parentWidget())
            bindPanel(scope->widget(), scope);
        for (auto it = scope->controls().cbegin(); it != scope->controls().cend(); ++it)
            if (scope->callback(it.key()))
                bindControl(it.value(), scope, it.key());
    });
}

}  // namespace

LoadResult loadPanel(const QString& file, const QString& panelName, const QStringList& requiredControls)
{
    installGraphDescriptions();
    LoadResult result;
    QByteArray bytes;
    if (!readPanelFile(file, bytes, result.error))
        return result;
    std::unique_ptr<QWidget> window = buildWindow(bytes, file, panelName, result.error);
    if (!window)
        return result;
    auto panel = std::make_unique<QtPanel>(window.release(), nullptr);

    if (const QStringList missing = missingControls(*panel, requiredControls); !missing.isEmpty()) {
        result.error =
            QStringLiteral("panel %1 in %2 lacks %3").arg(panelName, file, missing.join(QStringLiteral(", ")));
        return result;
    }
    prepareControls(*panel);
    prepareKeyboard(*panel);
    if (const QStringList unresolved = attachCallbacks(*panel); !unresolved.isEmpty()) {
        result.error = QStringLiteral("panel %1 in %2 names unknown callbacks: %3")
                           .arg(panelName, file, unresolved.join(QStringLiteral(", ")));
        return result;
    }
    bindEvents(*panel);
    result.panel = std::move(panel);
    return result;
}

}  // namespace ui
