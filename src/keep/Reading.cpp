/*
 * Gets the words of a captured picture by running the text reader off the calling thread and
 * joining its lines, and holds the rule that turns classifier observations into labels, which
 * read() applies to an empty list.
 */
#include "keep/Reading.h"

#include "client/OffThread.h"
#include "platform/reading/TextReader.h"

#include <algorithm>

namespace nolvar {

QCoro::Task<Reading::Result> Reading::read(QImage image) {
    auto reading = offThread([image] { return TextReader::lines(image).join(u'\n'); });
    const QString text = co_await reading;
    co_return Result{text, labels({})};
}

QStringList Reading::labels(QList<Observation> observations) {
    QList<Observation> kept;
    for (const Observation& o : observations)
        if (o.confidence >= minConfidence)
            kept.append(o);
    // Sorting comes before the cut at maxLabels, so the weakest fall away: of 0.4, 0.2 and 0.9,
    // the 0.2 is already dropped and 0.9 leads.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Observation& a, const Observation& b) { return a.confidence > b.confidence; });
    QStringList out;
    for (const Observation& o : kept) {
        if (out.size() == maxLabels)
            break;
        QString label = o.identifier;
        label.replace(u'_', u' ');
        if (!label.isEmpty())
            label[0] = label.at(0).toUpper();
        out.append(label);
    }
    return out;
}

} // namespace nolvar
