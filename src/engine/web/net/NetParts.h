#pragma once

#include "engine/web/NetworkModule.h"

// The network module's parts, shared between its files.

// One GET as WebGetRequest describes it, on the calling thread; CWebFetch's results.
int FetchOverNetwork(const WebGetRequest& request, WebGetReply& reply);

// A relay listening on 127.0.0.1, owned by the caller.
ILoopbackRelay* StartLoopbackRelay(const LoopbackRelayRoutes& routes);
