-- Creates the session: one stereo track with the plug-in on it, loaded with a
-- factory preset, records the live sine through it while ardour-test.sh reads
-- the plug-in's meter server, and saves the session twice: as it is, and as a
-- snapshot without the plug-in.
--
-- Usage: ardour7-lua ardour-record.lua COMMON_LUA SESSION_DIR SESSION_NAME PLUGIN_TYPE PLUGIN PRESET SIGNAL_DIR
-- PLUGIN_TYPE is "LV2" (PLUGIN its URI) or "VST3" (PLUGIN its name).

local common_lua, dir, name, plugin_type, plugin_id, preset, signals = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6], arg[7]
local c = dofile (common_lua)

c.start_engine ("Sine Wave")
assert (create_session (dir, name, 48000), "could not create the session")

local track = Session:new_audio_track (2, 2, nil, 1, "Meter", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
assert (track and track:n_inputs ():n_audio () == 2, "no stereo track")

local kind = assert (({ LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }) [plugin_type], "unknown plug-in type " .. plugin_type)
local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, kind, preset)
assert (not plugin:isnil (), "Ardour finds no " .. plugin_type .. " plug-in " .. plugin_id)
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "the plug-in could not be added to the track")
local loaded = plugin:to_insert ():plugin (0):last_preset ()
print ("plug-in:", plugin:to_insert ():plugin (0):name (), plugin_type, "preset:", loaded.label)
assert (loaded.valid and loaded.label == preset, "the preset \"" .. preset .. "\" was not loaded")

-- Record, listening to the inputs, so the plug-in meters the live sine.
c.set_control (track:monitoring_control (), ARDOUR.MonitorChoice.MonitorInput)
c.set_control (track:rec_enable_control (), 1)
Session:maybe_enable_record (false)
c.roll ()
assert (c.wait_until (function () return Session:actively_recording () end, 10), "Ardour does not record")
print ("recording")

c.hand_over (signals, "recording", "recorded")
c.stop ()

-- Played back from now on: the recorded take, not the inputs.
c.set_control (track:rec_enable_control (), 0)
c.set_control (track:monitoring_control (), ARDOUR.MonitorChoice.MonitorDisk)
assert (Session:save_state ("", false, false, false, false, false) == 0, "could not save the session")
print ("saved", name)

-- The same session without the plug-in: what Ardour alone renders.
track:remove_processor (plugin, nil, true)
assert (Session:save_state (name .. "-bare", false, false, false, false, false) == 0, "could not save the snapshot")
print ("saved", name .. "-bare")
quit ()
