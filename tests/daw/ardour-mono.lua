-- A session of its own for a mono track: the track "Mono" with the plug-in on
-- it, and beside it the track "Stereo", a stereo track with the plug-in whose
-- two inputs are both fed the mono track's input. The dummy backend draws its
-- sines' frequencies at random when it starts, and the loudness reading
-- depends on the frequency (K-weighting): the mono track's loudness can only
-- be compared with a reading of the same input in the same process, which the
-- stereo track gives. ardour-test.sh reads both plug-ins' meter servers while
-- the inputs play; it tells them apart by their presets' reference levels.
--
-- The mono track is made as this API makes tracks, without strict I/O. With
-- strict I/O (the default of Ardour's add-track window) Ardour 7 asks a VST3
-- for a stereo input with a mono output; the plug-in refuses that, and the
-- blocks Ardour then sends do not match the plug-in's buses: the wrapper
-- hands the plug-in silence and the track goes silent.
--
-- How Ardour wires the track's channel to the plug-in's input pins decides
-- what the meter should read; it is written to the file "mono-wiring" in
-- SIGNAL_DIR, one word per pin: the track's channel feeding it, or "-" for a
-- pin fed nothing (Ardour gives such a pin silence).
--
-- Usage: ardour7-lua ardour-mono.lua COMMON_LUA SESSION_DIR SESSION_NAME PLUGIN_TYPE PLUGIN SIGNAL_DIR
-- PLUGIN_TYPE is "LV2" (PLUGIN its URI) or "VST3" (PLUGIN its name).

local common_lua, dir, name, plugin_type, plugin_id, signals = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]
local c = dofile (common_lua)

c.start_engine ("Sine Wave")
assert (create_session (dir, name, 48000), "could not create the session")

local kind = assert (({ LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }) [plugin_type], "unknown plug-in type " .. plugin_type)
local source = "system:capture_1"

-- A track whose every input is `source`, with the plug-in loaded with `preset`.
local function track_with_plugin (track_name, inputs, strict, preset)
	local track = Session:new_audio_track (inputs, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false):front ()
	assert (track and track:n_inputs ():n_audio () == inputs, "no track \"" .. track_name .. "\"")
	track:set_strict_io (strict)
	for ch = 0, inputs - 1 do
		local port = track:input ():audio (ch)
		port:connect (source)
		assert (port:connected_to (source), track_name .. "'s input " .. ch .. " is not connected to " .. source)
	end
	local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, kind, preset)
	assert (not plugin:isnil (), "Ardour finds no " .. plugin_type .. " plug-in " .. plugin_id)
	assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "the plug-in could not be added to " .. track_name)
	local loaded = plugin:to_insert ():plugin (0):last_preset ()
	assert (loaded.valid and loaded.label == preset, "the preset \"" .. preset .. "\" was not loaded on " .. track_name)
	c.set_control (track:monitoring_control (), ARDOUR.MonitorChoice.MonitorInput)
	return track, plugin:to_insert ()
end

track_with_plugin ("Stereo", 2, false, "Broadcast EBU -23")
local mono, insert = track_with_plugin ("Mono", 1, false, "Default")

local audio = ARDOUR.DataType ("audio")
local map = insert:input_map (0)
local pins = {}
for pin = 0, insert:natural_input_streams ():n_audio () - 1 do
	local from = map:get (audio, pin)
	pins[#pins + 1] = from == ARDOUR.ChanMapping.Invalid and "-" or tostring (from)
end
local wiring = table.concat (pins, " ")
print ("mono track: strict I/O:", insert:strict_io_configured (), "channels:", insert:input_streams ():n_audio (),
	"plug-in instances:", insert:get_count (), "input pins fed by:", wiring)
c.signal (signals, "mono-wiring", wiring)

c.roll ()
print ("listening")
c.hand_over (signals, "mono", "mono-read")
c.stop ()
quit ()
