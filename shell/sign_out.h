#pragma once
// The server service's sign-out. It stands on the manager's floor, above the service itself,
// because it stops the manager's routines, clears its overlays and returns to the scene "Login".

#include "net/web_server.h"

namespace Zelkora::WebServer {

// Forgets the signed-in account and its token and loads "Login" with the page sound. The
// accounts kept on the device stay as they are.
void Logout();

}  // namespace Zelkora::WebServer
