/*
 * Maps one keep receipt to the tone, icon, text and button of its settled line, keeping no state,
 * so ReceiptView can compare the result with the line it shows and skip a rebuild.
 */
#include "ask/views/ReceiptLine.h"

namespace nolvar {

ReceiptLine ReceiptLine::of(const Keeping::Receipt& receipt) {
    const bool seance = receipt.kind == QLatin1String("seance");
    const bool note = receipt.kind == QLatin1String("note");
    if (receipt.state == QLatin1String("busy"))
        return {Settled::Tone::busy, QStringLiteral("check"),
                seance ? QStringLiteral("Keeping the séance") : QStringLiteral("Keeping the note"),
                Action::none};
    if (receipt.state == QLatin1String("failed"))
        return {Settled::Tone::off, seance ? QStringLiteral("file-audio") : QStringLiteral("notebook-pen"),
                receipt.error, Action::retry};
    // Reached by a state that is neither busy nor failed. A séance whose ok is false still counts
    // as done; its label says that the summary is lacking.
    const QString label = note         ? QStringLiteral("Note kept")
                          : receipt.ok ? QStringLiteral("Séance kept and summarized")
                                       : QStringLiteral("Séance kept, without its summary");
    // A reply without the entry's id leaves nothing to open.
    return {Settled::Tone::done, QStringLiteral("check"), label + QStringLiteral(": ") + receipt.title,
            receipt.memoryId.isEmpty() ? Action::none : Action::open};
}

} // namespace nolvar
