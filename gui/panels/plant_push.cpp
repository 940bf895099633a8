/*
 * Pushes the program's journal to a plant database, on a worker thread so that the panels do not
 * wait for the database. One PlantPusher, parented to the application object, keeps the state:
 * busy_ while a push runs, again_ when a request came in during it, announce_ when the user asked
 * and wants a popup with the outcome. request reads the plant settings beside the settings file
 * (creating them when absent), starts PushJournalToPlant on the worker, and the result comes back
 * on the application object's thread to finished. finished updates the menu-bar note, shows the
 * popup when announced and starts one more push when one was asked for meanwhile.
 */
#include "gui/panels/plant_push.h"

#include "gui/panels/state.h"
#include "gui/panels/upload_journal.h"
#include "gui/platform/ui.h"
#include "records/plant_db.h"
#include "records/plant_settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace korvalix {

namespace {

class PlantPusher final : public QObject {
public:
    explicit PlantPusher(QObject* parent) : QObject(parent)
    {
        // The thread has no parent; the worker is moved onto it and deleted there once the thread
        // finishes.
        thread_ = new QThread;
        worker_ = new QObject;
        worker_->moveToThread(thread_);
        connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
    }
    ~PlantPusher() override
    {
        thread_->quit();
        // A push waiting for an unreachable database ends with its time-out;
        // closing does not wait that long: the thread is left to the process's end.
        if (thread_->wait(3000))
            delete thread_;
    }

    static PlantPusher& instance()
    {
        // The QPointer becomes null once the pusher is destroyed, so a later call makes a new one.
        static QPointer<PlantPusher> pusher;
        if (!pusher)
            pusher = new PlantPusher(QCoreApplication::instance());
        return *pusher;
    }

    bool running() const { return busy_; }

    void request(bool announce, const std::string& settingsPath, const std::string& journal)
    {
        // Once set, the request to announce survives automatic requests until a result is shown.
        announce_ = announce_ || announce;
        settingsPath_ = settingsPath;
        journal_ = journal;
        const std::string settings = PlantSettingsPathBeside(settingsPath);
        PlantSettings plant = ReadPlantSettings(settings);
        // Missing plant settings are created, then read again; a failed creation leaves the URI
        // empty and the push is skipped below.
        if (!plant.found) {
            (void)CreatePlantSettings(settings);
            plant = ReadPlantSettings(settings);
        }
        // Without a URI nothing is pushed and the menu-bar note is cleared.
        if (plant.uri.empty()) {
            if (announce_)
                ui::messagePopup(QStringLiteral("Push journal"),
                                 QStringLiteral("No plant database is named in \"%1\" (URI under [DATABASE]): the "
                                                "journal stays on this bench.")
                                     .arg(QString::fromStdString(settings)));
            announce_ = false;
            note({});
            return;
        }
        // However many requests arrive during a push, one more push follows it, with the latest
        // paths stored above.
        if (busy_) {
            again_ = true;
            return;
        }
        busy_ = true;
        const std::string uri = plant.uri;
        PlantAccess access;
        // A time-out of 0 or less in the plant settings leaves PlantAccess's own value.
        if (plant.timeoutSeconds > 0)
            access.timeoutSeconds = plant.timeoutSeconds;
        // Guards the way back: if the pusher is gone before the worker answers, the result is
        // dropped.
        QPointer<PlantPusher> self(this);
        QMetaObject::invokeMethod(worker_, [self, uri, journal, access] {
            // From where the mark beside the journal says the last push to
            // this database left off; the database's notices are dropped.
            const PlantPushResult result = PushJournalToPlant(uri, journal, true, {}, access);
            // The result is handed to the application object's thread, where the panels are.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, result] {
                if (self)
                    self->finished(result);
            });
        });
    }

private:
    // Reached from the worker's answer, as a callback: the panels then in place.
    void note(const QString& text)
    {
        if (ui::Panel* main = app().window.mainPanel)
            main->setMenuBarNote(text);
    }

    void finished(const PlantPushResult& result)
    {
        busy_ = false;
        const int waiting = result.waiting();
        // Example: 1 waiting gives "1 journal record waits for the plant database", 3 give "3
        // journal records wait …"; none clears the note.
        note(waiting > 0 ? QStringLiteral("%1 journal record%2 wait%3 for the plant database")
                               .arg(waiting)
                               .arg(waiting == 1 ? "" : "s")
                               .arg(waiting == 1 ? "s" : "")
                         : QString());
        // The popup waits for the last push of a chain, so the user sees the final state, not one
        // a queued push will change.
        if (announce_ && !again_) {
            announce_ = false;
            QString text;
            if (!result.journalOpened)
                text = QStringLiteral("No journal to push yet.");
            else if (result.complete())
                text = QStringLiteral("The journal is in the plant database (%1 record%2 stored now).")
                           .arg(result.stored)
                           .arg(result.stored == 1 ? "" : "s");
            else if (result.error.empty())
                text = QStringLiteral(
                           "%1 journal record%2 wait%3: the database refused %4 of them as data.\nThey stay in "
                           "the journal; korvalix-cli journal push names them.")
                           .arg(waiting)
                           .arg(waiting == 1 ? "" : "s")
                           .arg(waiting == 1 ? "s" : "")
                           .arg(result.refused + result.refusedEarlier);
            else
                text = QStringLiteral(
                           "%1 journal record%2 wait%3: %4.\nThey stay in the journal and are pushed with "
                           "the next upload or by Push journal now.")
                           .arg(waiting)
                           .arg(waiting == 1 ? "" : "s")
                           .arg(waiting == 1 ? "s" : "")
                           .arg(QString::fromStdString(result.error));
            ui::messagePopup(QStringLiteral("Push journal"), text);
        }
        // The follow-up push is automatic, but an announce still pending carries over to it.
        if (again_) {
            again_ = false;
            request(false, settingsPath_, journal_);
        }
    }

    // Where the last request pushed from and to, for the push again after one that ran.
    std::string settingsPath_, journal_;
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;
    bool busy_ = false, again_ = false, announce_ = false;
};

}  // namespace

void AfterJournalRecord(const Places& places)
{
    // Called after each journal record: a silent push, reported only in the menu-bar note.
    PlantPusher::instance().request(false, places.settingsPath, ProgramJournalPath(places));
}

bool PlantPushRunning()
{
    return PlantPusher::instance().running();
}

KORVALIX_CALLBACK(CBF_MenuPushJournal)(const ui::EventInfo&)
{
    const Places& places = app().places;
    // The menu command asks for the push with a popup of its outcome.
    PlantPusher::instance().request(true, places.settingsPath, ProgramJournalPath(places));
    return 0;
}

}  // namespace korvalix
