// The work of every request on the plug-in host: the kinds' steps, the state changes and notification
// flushing around them, the error texts and the replies through the handler the request carries. The
// same in the engine's own host and in a host process; only the handler differs.
//
// Threads: the host's main thread, one request at a time (PluginHost::postToHost queues them, runRequest
// runs them and ends here).
#pragma once

class PluginHost;
class PluginHostRequest;

// Runs the request on the host. A request for an instance the host does not know writes "No plugin
// instance found with id " and the id to the error stream and answers nothing. Exceptions other than
// the ones a kind catches leave to the caller (the host's action loop).
void executePluginHostRequest(PluginHost* host, PluginHostRequest* request);
