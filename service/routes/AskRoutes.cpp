#include "Routes.h"

#include "../ServiceApp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <httplib.h>

#include <memory>

namespace nolvar::service {

namespace {

const char* const cannedAnswer =
    "This is the local Nolvar service. It has no assistant behind it, so every question gets this same "
    "short answer, written word by word.";
const int wordDelayMs = 40;

std::string event(const std::string& payload) {
    return "data: " + payload + "\n\n";
}

// The answer's deltas in order: each word with the space that follows it.
std::vector<std::string> deltaEvents() {
    const auto words = QString::fromUtf8(cannedAnswer).split(' ', Qt::SkipEmptyParts);
    std::vector<std::string> events;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const auto delta = i + 1 < words.size() ? words[i] + ' ' : words[i];
        events.push_back(
            event(QJsonDocument(QJsonObject{{"d", delta}}).toJson(QJsonDocument::Compact).toStdString()));
    }
    events.push_back(event("[DONE]"));
    return events;
}

struct AnswerStream {
    std::vector<std::string> events = deltaEvents();
    std::size_t next = 0;
};

} // namespace

bool addAskRoutes(ServiceApp& app, std::string&) {
    app.server().Post("/api/ask", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        response.set_header("Cache-Control", "no-cache");
        auto stream = std::make_shared<AnswerStream>();
        response.set_chunked_content_provider("text/event-stream",
                                              [&app, stream](std::size_t, httplib::DataSink& sink) {
                                                  if (stream->next > 0 && !app.pause(wordDelayMs))
                                                      return false;
                                                  if (stream->next == stream->events.size()) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  const auto& text = stream->events[stream->next++];
                                                  return sink.write(text.data(), text.size());
                                              });
    });
    return true;
}

} // namespace nolvar::service
