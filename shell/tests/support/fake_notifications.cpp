// Test helper: a desktop notifications service on the session bus that
// records what it is asked to show and clicks on request. Prints "ready" once
// it owns the name, then one JSON line per notification:
//   {"id": N, "app": "...", "summary": "...", "body": "...", "actions": [...]}
// and reads lines "click N" from standard input, answering each with the
// ActionInvoked signal of the notification's default action.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// GDBus checks the arguments of a call against this text before on_call runs, so the types of
// Notify here must match the format string that unpacks them there.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// Set in main before the loop runs; on_input needs it to send its signal.
GDBusConnection* bus = nullptr;
// The first id handed out is 1, since 0 in a Notify call means that nothing is replaced.
guint32 last_id = 0;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
    if (std::strcmp(method, "Notify") == 0) {
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        GVariantIter* actions = nullptr;
        GVariant* hints = nullptr;
        gint32 timeout = 0;
        // The strings marked & are borrowed from parameters and are not freed; actions and hints
        // are owned here and released below.
        g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &timeout);
        // The actions keep the flat order of the call, where keys and labels take turns:
        // ["default", "Open"] is one action.
        nlohmann::json shown{{"app", app}, {"summary", summary}, {"body", body}, {"actions", nlohmann::json::array()}};
        const gchar* action = nullptr;
        while (g_variant_iter_next(actions, "&s", &action)) shown["actions"].push_back(action);
        g_variant_iter_free(actions);
        g_variant_unref(hints);
        // A call that replaces notification 5 gets 5 back and uses up no new number.
        const guint32 id = replaces != 0 ? replaces : ++last_id;
        shown["id"] = id;
        std::printf("%s\n", shown.dump().c_str());
        // Output to a pipe is held in a buffer: without the flush, a test waiting for the line
        // would not see it yet.
        std::fflush(stdout);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (std::strcmp(method, "GetCapabilities") == 0) {
        const gchar* capabilities[] = {"actions", "body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (std::strcmp(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "kov", "1", "1.2"));
    } else {
        // What remains is CloseNotification, which returns nothing; no NotificationClosed signal
        // follows it.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

gboolean on_input(gint fd, GIOCondition, gpointer) {
    char line[128];
    // One byte stays free for the terminator that sscanf needs.
    const ssize_t got = read(fd, line, sizeof line - 1);
    // End of input removes only this source; the service goes on answering calls.
    if (got <= 0) return G_SOURCE_REMOVE;
    line[got] = '\0';
    unsigned id = 0;
    if (std::sscanf(line, "click %u", &id) == 1) {
        // With no destination given, the signal goes to every listener on the bus. The id is not
        // compared with those handed out.
        g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                      "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
        // Emitting only queues the signal; the flush sends it out before the next input is read.
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    // The property handlers stay null, as the interface declares no properties.
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so a client that sees the name can
    // already call it.
    if (node == nullptr || g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                                             &vtable, nullptr, nullptr, &error) == 0) {
        std::fprintf(stderr, "cannot serve: %s\n", error->message);
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Both handlers run from the main loop. "ready" is printed once the name is ours; if another
    // service holds the name, the second handler quits the loop and the program ends with 0.
    g_bus_own_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer) {
            std::printf("ready\n");
            std::fflush(stdout);
        },
        [](GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<GMainLoop*>(data)); }, loop,
        nullptr);
    g_unix_fd_add(0, G_IO_IN, on_input, nullptr);
    g_main_loop_run(loop);
    return 0;
}
