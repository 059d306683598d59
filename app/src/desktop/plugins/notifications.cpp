// The notification group, spoken straight to the desktop's notification
// service over the session bus (org.freedesktop.Notifications), so it needs
// no application id and no extra library. Linux has no permission step:
// permission is "granted" when a session bus is there to carry the message.
//
//   is_permission_granted -> bool; request_permission -> "granted"|"denied"
//   notify {title, body?} -> notification id; cancel {id}
//   get_pending, get_active, list_channels -> []; the rest -> null
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Keeps no list of what it has shown: the page gets an id from notify and must hand it back to
// cancel. Each command is answered on the calling thread before handle() returns.
class NotificationPlugin : public Plugin {
 public:
  explicit NotificationPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "notification"; }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    if (command == "is_permission_granted") return reply(ok(bus() != nullptr));
    if (command == "request_permission") return reply(ok(bus() ? "granted" : "denied"));
    if (command == "notify") return reply(notify(args));
    if (command == "cancel") return reply(cancel(args));
    if (command == "get_pending" || command == "get_active" || command == "list_channels")
      return reply(ok(Json::array()));
    if (command == "register_action_types" || command == "register_listener" || command == "remove_active" ||
        command == "create_channel" || command == "delete_channel")
      return reply(ok());
    reply(fail("notification." + command + " not allowed"));
  }

 private:
  // The static is set up once, on the first call from any thread, and the outcome is kept for the
  // life of the process, null included. The connection is shared, so callers must not release it.
  static GDBusConnection* bus() {
    static GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return connection;
  }

  Reply notify(const Json& args) {
    auto title = string_arg(args, "title");
    if (!title) return fail("notification: the argument title must be a text");
    // A body that is missing or not a text becomes empty, while a bad title refuses the call.
    std::string body = string_arg(args, "body").value_or("");
    GDBusConnection* connection = bus();
    if (!connection) return fail("notifications are not available: no session bus");
    const auto& config = host_.configuration();
    // Started only after the checks above, since the early returns would otherwise leave a filled
    // builder behind; g_variant_new takes its contents over below.
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(config.identifier.c_str()));
    GError* error = nullptr;
    // Blocks this thread for at most 5000 ms. In the arguments, 0u asks for a new notification
    // rather than replacing one, the null stands for an empty action list and -1 leaves the
    // display time to the service. An answer not shaped "(u)" comes back as an error, so the read
    // of the id below can rely on its type.
    GVariant* result = g_dbus_connection_call_sync(
        connection, kBusName, kPath, kBusName, "Notify",
        g_variant_new("(susssasa{sv}i)", config.product_name.c_str(), 0u, "", title->c_str(), body.c_str(),
                      nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!result) {
      std::string message = error ? error->message : "unknown error";
      g_clear_error(&error);
      return fail("notification failed: " + message);
    }
    guint32 id = 0;
    g_variant_get(result, "(u)", &id);
    g_variant_unref(result);
    return ok(id);
  }

  Reply cancel(const Json& args) {
    auto id = int_arg(args, "id");
    // The range is checked before the cast to 32 bits: 4294967297 would otherwise turn into 1 and
    // close some other notification.
    if (!id || *id < 0 || *id > 0xffffffffLL) return fail("notification: the argument id must be a number");
    if (GDBusConnection* connection = bus()) {
      // Neither the result nor an error is looked at, so cancelling a notification that has
      // already gone, or having no bus, still answers ok.
      GVariant* result = g_dbus_connection_call_sync(connection, kBusName, kPath, kBusName, "CloseNotification",
                                                     g_variant_new("(u)", static_cast<guint32>(*id)), nullptr,
                                                     G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (result) g_variant_unref(result);
    }
    return ok();
  }

  PluginHost& host_;
};

}  // namespace

std::unique_ptr<Plugin> make_notification_plugin(PluginHost& host) {
  return std::make_unique<NotificationPlugin>(host);
}

}  // namespace tb::desktop
