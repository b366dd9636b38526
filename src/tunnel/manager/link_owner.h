// Answers the questions and takes the reports of the gateway connections.

#pragma once

namespace yrn {

void become_link_owner();

}  // namespace yrn
