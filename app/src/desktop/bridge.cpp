#include "desktop/bridge.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>

#include "desktop/assets.h"
#include "desktop/main_loop.h"
#include "main/call_json.h"

namespace tb::desktop {
namespace {

constexpr const char* kHandlerName = "tavelbrook";
// Enough threads that a few calls stuck on slow engine programs or dialogs
// leave others free to answer.
constexpr unsigned kWorkerThreads = 8;

Reply failure(std::string text) { return Reply{false, Json(std::move(text))}; }

// A call or an answer of megabytes (a large test text) leaves the memory of
// its copies in the allocator's arenas once they are freed, and the process
// would stay that big after the text is cleared. After such a message the
// free pages of every arena go back to the system.
constexpr std::size_t kLargeMessage = std::size_t{1} << 20;

void release_after(std::size_t message_bytes) {
  if (message_bytes >= kLargeMessage) malloc_trim(0);
}

// Delivers the answer on the main loop, once, however often it is called.
//
// The answer goes back as the text of the reply's error, which WebKit sends
// as it is; the page reads it from the rejection. As a script value it needs
// a JavaScript VM in this process: the VM of the context the call came in,
// kept until the answer, or one of the program's own. Either way this process
// now and then ended in WebKit's allocator (libpas: "deallocation did fail")
// as such a VM was let go: reliably when an AI request was answered after
// half a minute, now and then under many large answers. Plain text keeps
// this process out of JavaScript altogether.
ReplyFn main_loop_reply(WebKitScriptMessageReply* reply) {
  webkit_script_message_reply_ref(reply);
  auto sent = std::make_shared<std::atomic<bool>>(false);
  return [reply, sent](Reply r) {
    if (sent->exchange(true)) return;
    std::string text = reply_text(r);
    run_on_main_loop([reply, text = std::move(text)]() mutable {
      const std::size_t size = text.size();
      webkit_script_message_reply_return_error_message(reply, text.c_str());
      std::string().swap(text);
      webkit_script_message_reply_unref(reply);
      release_after(size);
    });
  };
}

const std::string* string_field(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

Bridge::Bridge(const BuiltInConfiguration& config, std::vector<std::unique_ptr<Plugin>>& plugins,
               DesktopServices& desktop)
    : config_(config), plugins_(plugins), desktop_(desktop), workers_(new WorkerPool(kWorkerThreads)) {}

void Bridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::tavelbrook", G_CALLBACK(on_message), this);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  ReplyFn answer = main_loop_reply(reply);
  // Other origins cannot reach this page (navigation to them is refused and
  // the policy forbids foreign frames); this check keeps the commands closed
  // should a foreign page ever be shown.
  const char* uri = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
  if (!uri || !is_app_uri(uri)) {
    std::fprintf(stderr, "bridge: refused a call from %s\n", uri ? uri : "(no page)");
    answer(failure("Calls are accepted only from the app's own pages"));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    answer(failure("Invalid call: the message must be one JSON text"));
    return TRUE;
  }
  // The worker parses the page's text where JavaScriptCore put it: a large
  // test text is not copied once more on its way to the engine.
  std::shared_ptr<gchar> text(jsc_value_to_string(value), g_free);
  self->workers_->submit([self, text = std::move(text), answer]() mutable {
    const std::string_view call = text ? std::string_view(text.get()) : std::string_view();
    const std::size_t size = call.size();
    self->handle(call, answer);
    text.reset();
    release_after(size);
  });
  return TRUE;
}

void Bridge::handle(std::string_view text, ReplyFn reply) {
  Json call;
  try {
    call = parse_call_json(text);
  } catch (const Json::exception& e) {
    reply(failure(std::string("Invalid call: the message is not valid JSON: ") + e.what()));
    return;
  }
  if (!call.is_object()) {
    reply(failure("Invalid call: the message must be a JSON object"));
    return;
  }
  Json args = Json::object();
  if (auto it = call.find("args"); it != call.end() && !it->is_null()) {
    if (!it->is_object()) {
      reply(failure("Invalid call: `args` must be a JSON object"));
      return;
    }
    args = std::move(*it);
  }
  const std::string* kind = string_field(call, "kind");
  if (kind && *kind == "command") {
    const std::string* name = string_field(call, "name");
    if (!name) {
      reply(failure("Invalid call: `name` must be a string"));
      return;
    }
    try {
      if (extra_ && extra_(*name, args, reply)) return;
    } catch (const std::exception& e) {
      reply(failure(*name + " failed: " + e.what()));
      return;
    }
    const std::string command = *name;
    if (!invoke_handler(InvokeCall{command, std::move(args), &desktop_}, reply))
      reply(failure(command_not_found(command)));
    return;
  }
  if (kind && *kind == "plugin") {
    const std::string* group = string_field(call, "group");
    const std::string* command = string_field(call, "command");
    if (!group || !command) {
      reply(failure("Invalid call: `group` and `command` must be strings"));
      return;
    }
    const std::string what = *group + "." + *command;
    const std::optional<Grant> grant = find_grant(config_, config_.window.label, *group, *command);
    if (!grant) {
      reply(failure("Plug-in command " + what + " is not allowed"));
      return;
    }
    Plugin* plugin = nullptr;
    for (auto& p : plugins_)
      if (*group == p->group()) plugin = p.get();
    if (!plugin) {
      reply(failure("Plug-in " + *group + " is not available"));
      return;
    }
    if (!grant->scope.empty()) {
      const std::optional<std::string> url = plugin->call_url(*command, args);
      if (!url || !scope_allows(grant->scope, *url)) {
        reply(failure("Plug-in command " + what + " is not allowed for this URL"));
        return;
      }
    }
    try {
      plugin->handle(*command, args, reply);
    } catch (const std::exception& e) {
      reply(failure(what + " failed: " + e.what()));
    }
    return;
  }
  reply(failure("Invalid call: `kind` must be \"command\" or \"plugin\""));
}

void Bridge::emit(const std::string& event, const Json& payload) {
  std::string script = "window.__TAVELBROOK__ && window.__TAVELBROOK__.dispatch(" + dump_json(Json(event)) +
                       ", " + dump_json(payload) + ");";
  run_on_main_loop([this, script = std::move(script)] {
    if (!view_ || !is_app_uri(webkit_web_view_get_uri(view_) ? webkit_web_view_get_uri(view_) : "")) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  });
}

}  // namespace tb::desktop
