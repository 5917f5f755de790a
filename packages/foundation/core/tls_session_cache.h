#pragma once

namespace foundation {

// Qt's OpenSSL back end shares one TLS context among the connections to a
// host and turns on OpenSSL's client session cache only to hear of session
// tickets, which it keeps in the connection's configuration; it never resumes
// from that cache. So every handshake left its sessions (peer certificate and
// all, a few kilobytes) in a context that lives as long as a connection to
// the host is open, a whole working day with an event stream. This bounds the
// cache of every client context made from now on to one session. Answers
// whether the bound is in place: false where TLS is not OpenSSL's (Windows).
bool boundTlsSessionCaches();

} // namespace foundation
