#pragma once
// What the running client does when a later start asks for it: the hall comes
// back once logged in, otherwise the login window comes to the front.
namespace orv::shell {
class TfrmMainForm;
}

namespace orv::app {

void BringClientToFront(shell::TfrmMainForm& mainForm);

}  // namespace orv::app
