-- Reopens the saved session and plays the recorded take through the plug-in
-- while ardour-test.sh reads the plug-in's meter server again. The inputs are
-- silent now, so whatever the plug-in measures comes from the take on disk.
--
-- Usage: ardour7-lua ardour-replay.lua COMMON_LUA SESSION_DIR SESSION_NAME SIGNAL_DIR

local common_lua, dir, name, signals = arg[1], arg[2], arg[3], arg[4]
local c = dofile (common_lua)

c.start_engine ("Silence")
assert (load_session (dir, name), "could not load the session")

local track = Session:route_by_name ("Meter"):to_track ()
assert (not track:isnil (), "the session has no track \"Meter\"")
local plugin = track:nth_plugin (0)
assert (not plugin:isnil (), "the reloaded track has no plug-in")
print ("plug-in:", plugin:to_insert ():plugin (0):name (), "active:", plugin:active ())
assert (plugin:active (), "the reloaded plug-in is not active")
assert (track:monitoring_control ():get_value () == ARDOUR.MonitorChoice.MonitorDisk, "the track does not play from disk")

Session:goto_start (false)
c.roll ()
print ("replaying")
c.hand_over (signals, "replaying", "replayed")
c.stop ()
quit ()
