// The desktop program as the update journey runs it: the very same program,
// except that its updater trusts the throw-away key the build made for the
// journey instead of the release key. It is built into the test folder and
// never installed or packaged, so the shipped program has no way to trust
// another key.
#include "desktop/app.h"
#include "main/configuration.h"
#include "update_journey_key.h"

namespace {

void trust_journey_key(tb::BuiltInConfiguration& config) { config.updater.public_key = kJourneyUpdaterPublicKey; }

}  // namespace

int main(int argc, char** argv) { return tb::desktop::start_app(argc, argv, trust_journey_key); }
