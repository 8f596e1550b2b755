// A request of an xcb extension with no body, sent through xcb's own path for extensions: xcb
// first asks the server about the extension (or finds it in its cache of extensions), and closes
// the connection when it has no answer for it.
#pragma once

#include <X11/Xlib-xcb.h>
#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <cstdint>

namespace t4::test {

inline void SendExtensionRequest(::Display* display, xcb_extension_t& extension) {
  const xcb_protocol_request_t request = {1, &extension, 0, 1};
  uint32_t body = 0;
  reinterpret_cast<uint16_t*>(&body)[1] = 1;  // the length, in words
  // xcb writes its own parts into the two before the request's.
  iovec parts[3] = {{}, {}, {&body, sizeof body}};
  xcb_send_request(XGetXCBConnection(display), 0, parts + 2, &request);
}

}  // namespace t4::test
