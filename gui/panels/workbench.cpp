#include "gui/panels/workbench.h"

#include "records/job_record.h"

#include <cstdlib>
#include <new>

namespace korvalix {

namespace {

// Zeroed memory that stays untouched until written: the kernel hands a large
// allocation out as zero pages, so the table's 12.6 MB become resident only as
// far as a file fills them, and nothing of it before the first file.
template <class T>
std::shared_ptr<T> NewUntouched()
{
    void* memory = std::calloc(1, sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return std::shared_ptr<T>(new (memory) T, [](T* p) {
        p->~T();
        std::free(p);
    });
}

// Degrees or a weighting: with rows read, a refit changes everything; without,
// nothing is fitted and only the controls change.
unsigned FitParts(const Job& job)
{
    return job.rows > 0 ? kViewAll : kViewFigures;
}

}  // namespace

Workbench::Workbench() : table_(NewUntouched<MeasurementTable>()), compensated_(NewUntouched<CompensatedRows>())
{
    job_.table = table_.get();
}

unsigned Workbench::showGroups(bool curves, bool tables)
{
    unsigned parts = 0;
    if (curves != curvesShown_)
        parts |= kViewTlPages;
    if (tables != tablesShown_)
        parts |= kViewCfPages;
    curvesShown_ = curves;
    tablesShown_ = tables;
    return parts;
}

void Workbench::emitChanged(unsigned parts)
{
    if (parts != 0)
        emit changed(parts);
}

JobResult Workbench::loadDataFile(const std::string& path)
{
    emit rowsAboutToBeRead();
    job_.table->RowCount = 0;
    JobResult result = LoadDataFile(job_, path, job_.model, job_.degrees);
    if (!result.done()) {
        showGroups(false, false);
        emitChanged(kViewAll);
        return result;
    }
    // The journal and the report name the bytes the rows came from, whatever
    // the file holds later. The file is hashed on the second processor while
    // this one takes the set point and the views draw the job.
    HashSourceFile(job_, [this] {
        if (!SetSetPoint(job_, {true, 0}).done() && job_.tablesCurrent)
            SetSetPoint(job_, {false, job_.compensation.setPoint.temperature});
        showGroups(true, false);
        emitChanged(kViewAll);
    });
    return result;
}

JobResult Workbench::loadEquationFile(const std::string& path, bool acceptForeign)
{
    JobResult result = LoadEquationFile(job_, path, acceptForeign);
    if (!result.done())
        return result;
    // The coefficients' bytes as read, for the journal and the report.
    HashSourceFile(job_);
    showGroups(true, false);
    emitChanged(kViewAll);
    return result;
}

bool Workbench::setModel(SensorModelCode model)
{
    if (!SetModel(job_, model))
        return false;
    emitChanged(kViewAll);
    return true;
}

void Workbench::setDegrees(const FitDegrees& degrees)
{
    SetDegrees(job_, degrees);
    emitChanged(showGroups(true, false) | FitParts(job_));
}

void Workbench::restoreDegrees(const FitDegrees& degrees)
{
    SetDegrees(job_, degrees);
    emitChanged(FitParts(job_));
}

void Workbench::setWeighting(FitWeighting weighting)
{
    if (weighting == job_.weighting)
        return;
    // Only a fit of the rows in use counts as one for the pages shown.
    const bool refit = job_.rowsInUse() != nullptr;
    SetWeighting(job_, weighting);
    unsigned parts = FitParts(job_);
    if (refit)
        parts |= showGroups(true, false);
    emitChanged(parts);
}

void Workbench::useAdvisedDegrees()
{
    if (job_.advised)
        setDegrees(AdvisedDegrees(job_.advice, job_.rowsLayout.ChannelCount));
}

bool Workbench::setCoefficients(const FitCoefficients& coefficients)
{
    if (!SetCoefficients(job_, coefficients))
        return false;
    showGroups(true, tablesShown_);
    emitChanged(kViewAll);
    return true;
}

void Workbench::resetCoefficients()
{
    ResetCoefficients(job_);
    showGroups(true, tablesShown_);
    emitChanged(kViewAll);
}

JobResult Workbench::setSetPoint(const SetPointRequest& request)
{
    const bool tablesWereCurrent = job_.tablesCurrent;
    JobResult result = SetSetPoint(job_, request);
    if (!result.done())
        return result;
    // New tables: the CF pages while shown, the compensated rows of the rows
    // in use, the figures; the first tables also bring the fits over the rows
    // and the TL curves while shown. A page group not shown stays empty.
    const bool rows = job_.rowsInUse() != nullptr;
    unsigned parts = kViewFigures;
    if (tablesShown_)
        parts |= kViewCfPages;
    if (rows)
        parts |= kViewCompPages;
    if (!tablesWereCurrent && rows)
        parts |= kViewDataPages;
    if (!tablesWereCurrent && curvesShown_)
        parts |= kViewTlPages;
    emitChanged(parts);
    return result;
}

Status Workbench::setUnitSerial(const std::string& serial)
{
    const Status status = SetUnitSerial(job_, serial);
    emitChanged(kViewFigures);
    return status;
}

void Workbench::showCurves()
{
    showGroups(true, tablesShown_);
    emitChanged(kViewTlPages);
}

void Workbench::showTables()
{
    showGroups(curvesShown_, true);
    emitChanged(kViewCfPages);
}

void Workbench::showJobAsTaken()
{
    showGroups(true, true);
    emitChanged(kViewAll);
}

}  // namespace korvalix
