#pragma once

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace nolvar {

// Reads a captured picture on this computer: its words, line by line, and a few labels of what it shows.
// The words come from Tesseract on a pool thread. This build has no image classifier, so the labels are
// always empty; `labels` is the rule a classifier's observations would go through.
struct Reading {
    struct Result {
        QString text;
        QStringList labels;
        friend bool operator==(const Result&, const Result&) = default;
    };
    struct Observation {
        QString identifier;
        float confidence = 0;
    };

    static constexpr float minConfidence = 0.3f;
    static constexpr int maxLabels = 5;

    // Never fails: no text or no model gives the empty text.
    static QCoro::Task<Result> read(QImage image);
    // At or above 0.3, the most confident first (equal ones keep their order), at most 5, "_" read as a
    // space and the first character upper-cased.
    static QStringList labels(QList<Observation> observations);
};

} // namespace nolvar
