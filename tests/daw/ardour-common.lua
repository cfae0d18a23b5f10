-- Shared by the Ardour session scripts: the audio engine they run on and the
-- hand-shake with ardour-test.sh, which drives them through marker files.

local M = {}

-- Ardour's dummy backend needs no sound card. On its "Sine Wave" device every
-- physical input plays a sine of -18 dBFS peak, the test signal; on its
-- "Silence" device the inputs are silent.
function M.start_engine (device)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "Ardour has no dummy audio backend")
	assert (backend:set_device_name (device) == 0, "the dummy backend has no device \"" .. device .. "\"")
end

-- Sets a control and waits until the process thread has applied it: some
-- controls (monitoring, record enable) change only in the next cycle.
function M.set_control (control, value)
	control:set_value (value, PBD.GroupControlDisposition.NoGroup)
	assert (M.wait_until (function () return control:get_value () == value end, 5),
		"control " .. control:name () .. " did not take the value " .. tostring (value))
end

-- Writes the marker file `name` in `dir`, holding `content` if given.
function M.signal (dir, name, content)
	local f = assert (io.open (dir .. "/" .. name, "w"))
	f:write (content or "1")
	f:close ()
end

-- True once the file `name` appears in `dir`; false after `seconds`.
function M.wait_for (dir, name, seconds)
	for _ = 1, seconds * 10 do
		local f = io.open (dir .. "/" .. name, "r")
		if f then
			f:close ()
			return true
		end
		sleep (0.1)
	end
	return false
end

-- Tells ardour-test.sh that the plug-in meters what it should (the marker
-- `ready`) and waits while the script reads the meter server, until its
-- marker `done` appears.
function M.hand_over (dir, ready, done)
	M.signal (dir, ready)
	assert (M.wait_for (dir, done, 90), "ardour-test.sh never finished its readings")
end

-- Waits until `condition ()` holds, at most `seconds`.
function M.wait_until (condition, seconds)
	for _ = 1, seconds * 10 do
		if condition () then
			return true
		end
		sleep (0.1)
	end
	return condition ()
end

function M.roll ()
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	assert (M.wait_until (function () return Session:transport_rolling () end, 10), "the transport does not roll")
end

function M.stop ()
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	assert (M.wait_until (function () return not Session:transport_rolling () end, 10), "the transport does not stop")
end

return M
