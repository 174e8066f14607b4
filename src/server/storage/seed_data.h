#pragma once
// The demo data of a new database: accounts with known passwords, room
// groups and rooms, the gift list, the right tables, the user types and the
// prices. Runs once, inside the transaction that creates the database.
//
// Accounts (all passwords "123456" except the administrator's "admin888"):
//   10000 site administrator (type 40)   10001 member (1), 1000 gold
//   10002 room owner (20), 5000 gold     10003 member, blacklisted in room 307
//   10004 VIP member (10), 20000 gold    10005 patrol (30)
//   10006 member with 10 gold            10007 agent (35)
//   10008 locked account
// IM friends: 10001–10002, 10001–10003, 10001–10004, 10002–10004, 10005–10007.
// Rooms: 301 open, 302 password "8888", 303 VIP, 304 ticket 50 gold (owner
// 10002 gets 20 %), 305 open, 306 closed, 307 with a blacklist, 308 ticket 20.
namespace orv::server {

class Storage;

void SeedDemoData(Storage& storage);
// The demo friendships alone (also for a demo database made before the IM
// tables existed); pairs whose accounts are missing are skipped.
void SeedImDemoData(Storage& storage);

}  // namespace orv::server
