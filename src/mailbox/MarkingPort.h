#pragma once

#include <QStringList>

#include <functional>

// What the workflows need of the classifier: rows are marked strictly in
// list order, and a row may wait for a DNS answer, so both calls complete
// later.
class MarkingPort
{
public:
    virtual ~MarkingPort() = default;
    // Marks one new row once the rows before it are marked.
    virtual void markRow(int row) = 0;
    // Once every queued row is marked, marks all rows once more; then done.
    virtual void markAll(std::function<void()> done) = 0;
    // Drops queued work (the list was cleared); no callback runs.
    virtual void cancel() = 0;
    // The reason lines for row's mark, once the rows queued before it are
    // marked; the mark stays as it is.
    virtual void explain(int row, std::function<void(const QStringList &lines)> done) = 0;
    // Stores the rule tables, so the hit counts raised while marking last.
    // It also takes in what another program saved since they were read, but
    // never writes or replaces edits the settings dialog holds open.
    virtual void saveRuleTables() = 0;
    // Before a check marks: the tables as another program may have saved
    // them meanwhile.
    virtual void refreshRuleTables() {}
};
