#pragma once

namespace app {

// In a "test" build, adds the development backend's certificate to the
// trusted ones, so the client can reach the loopback backend over HTTPS.
// Does nothing in a "prod" build. Answers whether a certificate was added.
bool installDevelopmentTrust();

} // namespace app
