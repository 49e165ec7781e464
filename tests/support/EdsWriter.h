#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <stdexcept>
#include <string>

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>
#pragma pop_macro("signals")

namespace nolvar::test {

// Writes to the desktop's calendar store as another calendar application would: calendars and their
// events, through libecal's blocking calls. Throws on any failure the store reports. A calendar keeps one
// open client, as a calendar application does, so the store keeps it open between writes rather than
// reading its file afresh for each.
class EdsWriter {
public:
    EdsWriter() {
        // The private bus goes before the process ends; GLib would end the process with it.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        GError* error = nullptr;
        m_registry = e_source_registry_new_sync(nullptr, &error);
        check(error, "the source registry");
    }
    ~EdsWriter() {
        for (const auto& [uid, client] : m_clients)
            g_object_unref(client);
        if (m_registry)
            g_object_unref(m_registry);
        // Off the bus before it goes: the process stays when the private bus ends.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
    }
    EdsWriter(const EdsWriter&) = delete;
    EdsWriter& operator=(const EdsWriter&) = delete;

    // A local calendar "On This Computer".
    void addCalendar(const char* uid, const char* name, const char* colour) {
        GError* error = nullptr;
        ESource* source = e_source_new_with_uid(uid, nullptr, &error);
        check(error, "a new source");
        e_source_set_parent(source, "local-stub");
        e_source_set_display_name(source, name);
        auto* extension = e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR);
        e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
        e_source_selectable_set_color(E_SOURCE_SELECTABLE(extension), colour);
        e_source_registry_commit_source_sync(m_registry, source, nullptr, &error);
        g_object_unref(source);
        check(error, "committing the source");
    }

    void removeCalendar(const char* uid) {
        if (const auto open = m_clients.find(uid); open != m_clients.end()) {
            g_object_unref(open->second);
            m_clients.erase(open);
        }
        ESource* source = e_source_registry_ref_source(m_registry, uid);
        if (!source)
            throw std::runtime_error("no such calendar");
        GError* error = nullptr;
        e_source_remove_sync(source, nullptr, &error);
        g_object_unref(source);
        check(error, "removing the source");
    }

    void addZone(const char* calendar, const QByteArray& vtimezone) {
        ICalComponent* component = parse(vtimezone);
        ICalTimezone* zone = i_cal_timezone_new();
        i_cal_timezone_set_component(zone, component);
        withClient(calendar, [&](ECalClient* client, GError** error) {
            e_cal_client_add_timezone_sync(client, zone, nullptr, error);
        });
        g_object_unref(zone);
        g_object_unref(component);
    }

    void addEvent(const char* calendar, const QByteArray& vevent) {
        ICalComponent* component = parse(vevent);
        withClient(calendar, [&](ECalClient* client, GError** error) {
            e_cal_client_create_object_sync(client, component, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr,
                                            error);
        });
        g_object_unref(component);
    }

    // Replaces the event (the whole series), or only the occurrence its RECURRENCE-ID names.
    void modifyEvent(const char* calendar, const QByteArray& vevent, bool thisOccurrence = false) {
        ICalComponent* component = parse(vevent);
        withClient(calendar, [&](ECalClient* client, GError** error) {
            e_cal_client_modify_object_sync(client, component,
                                            thisOccurrence ? E_CAL_OBJ_MOD_THIS : E_CAL_OBJ_MOD_ALL,
                                            E_CAL_OPERATION_FLAG_NONE, nullptr, error);
        });
        g_object_unref(component);
    }

    // The whole series.
    void removeEvent(const char* calendar, const char* uid) {
        withClient(calendar, [&](ECalClient* client, GError** error) {
            e_cal_client_remove_object_sync(client, uid, nullptr, E_CAL_OBJ_MOD_ALL,
                                            E_CAL_OPERATION_FLAG_NONE, nullptr, error);
        });
    }

    // What the store holds for the calendar, one iCalendar text per component, for a failure to show.
    QByteArray contents(const char* calendar) {
        QByteArray out;
        withClient(calendar, [&](ECalClient* client, GError** error) {
            GSList* objects = nullptr;
            if (!e_cal_client_get_object_list_sync(client, "#t", &objects, nullptr, error))
                return;
            for (GSList* link = objects; link; link = link->next) {
                gchar* text = i_cal_component_as_ical_string(static_cast<ICalComponent*>(link->data));
                out += text;
                g_free(text);
            }
            e_util_free_nullable_object_slist(objects);
        });
        return out;
    }

private:
    static void check(GError* error, const char* what) {
        if (!error)
            return;
        const std::string message = std::string(what) + ": " + error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }

    static ICalComponent* parse(const QByteArray& text) {
        ICalComponent* component = i_cal_component_new_from_string(text.constData());
        if (!component)
            throw std::runtime_error("unreadable iCalendar text");
        return component;
    }

    template <typename Call> void withClient(const char* calendar, Call call) {
        GError* error = nullptr;
        EClient*& client = m_clients[calendar];
        if (!client) {
            ESource* source = e_source_registry_ref_source(m_registry, calendar);
            if (!source) {
                m_clients.erase(calendar);
                throw std::runtime_error("no such calendar");
            }
            client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr,
                                               &error);
            g_object_unref(source);
            if (!client) {
                m_clients.erase(calendar);
                check(error, "connecting to the calendar");
                throw std::runtime_error("connecting to the calendar");
            }
        }
        call(E_CAL_CLIENT(client), &error);
        check(error, "writing the calendar");
    }

    ESourceRegistry* m_registry = nullptr;
    // Open clients by calendar UID.
    std::map<std::string, EClient*> m_clients;
};

} // namespace nolvar::test
