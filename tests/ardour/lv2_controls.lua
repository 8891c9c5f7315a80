-- Run by ardour7-lua (see run.sh): a session with the LV2 on a track, and what Ardour's own
-- controls for its parameters say, when the plugin is added and after the session is reloaded.
-- Prints "ok" lines and one "FAIL" line per fault; run.sh fails on any FAIL or a missing "done".

local dir, name = arg[1], "zarnholt"
local uri = "https://oskelwerk.de/plugins/zarnholt"
local propertyAutomation = ARDOUR.AutomationType.PluginAutomation + 1

local failures = 0
local function check(what, good)
	if good then print("ok   " .. what) else print("FAIL " .. what); failures = failures + 1 end
end

-- Ardour shows patch properties as controls named "property-<uri>:<id>"; their ids are
-- Ardour's own numbers for the URIs, so find each control by its name.
local function controls(proc)
	local found = {}
	local auto = proc:to_automatable()
	for id = 1, 20000 do
		local ac = auto:automation_control(Evoral.Parameter(propertyAutomation, 0, id), false)
		if not ac:isnil() then
			local param = ac:name():match("^property%-" .. uri:gsub("%p", "%%%0") .. ":(.+)$")
			if param then found[param] = ac end
		end
	end
	return found
end

-- What the description must tell Ardour: switches are toggles, choices whole steps, the rest
-- continuous, each with its range and default (the published parameter contract).
local expected = {
	{ id = "gate_on",  kind = "switch", lower = 0,   upper = 1,  normal = 0 },
	{ id = "eq_on",    kind = "switch", lower = 0,   upper = 1,  normal = 1 },
	{ id = "role",     kind = "choice", lower = 0,   upper = 19, normal = 0 },
	{ id = "analyzer", kind = "choice", lower = 0,   upper = 3,  normal = 3 },
	{ id = "in_gain",  kind = "float",  lower = -24, upper = 24, normal = 0 },
	{ id = "width",    kind = "float",  lower = 0,   upper = 200, normal = 100 },
}

local function checkDescriptions(when, proc)
	local found = controls(proc)
	local n = 0
	for _ in pairs(found) do n = n + 1 end
	check(when .. ": 136 parameter controls (" .. n .. ")", n == 136)
	for _, e in ipairs(expected) do
		local ac = found[e.id]
		check(when .. ": " .. e.id .. " has a control", ac ~= nil)
		if ac then
			local d = ac:desc()
			local what = string.format("%s: %s toggled=%s integer=%s %g..%g default %g", when, e.id,
				tostring(d.toggled), tostring(d.integer_step), d.lower, d.upper, d.normal)
			check(what, d.toggled == (e.kind == "switch") and d.integer_step == (e.kind == "choice")
				and d.lower == e.lower and d.upper == e.upper and d.normal == e.normal)
		end
	end
	return found
end

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)

local s = create_session(dir, name, 48000)
assert(s, "no session")
local track = s:new_audio_track(2, 2, nil, 1, "Spur", -1, ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin(s, uri, ARDOUR.PluginType.LV2, "")
check("the LV2 loads", not proc:isnil())
track:add_processor_by_index(proc, 0, nil, true)
ARDOUR.LuaAPI.usleep(200000)
local found = checkDescriptions("added", proc)

-- Values written through Ardour's controls are what those controls read back, in whole steps
-- for a choice and as a toggle for a switch.
local disp = PBD.GroupControlDisposition.NoGroup
found["gate_on"]:set_value(1, disp)
found["role"]:set_value(9, disp)
found["in_gain"]:set_value(-6.5, disp)
ARDOUR.LuaAPI.usleep(200000)
check("written: gate_on 1", found["gate_on"]:get_value() == 1)
check("written: role 9", found["role"]:get_value() == 9)
check("written: in_gain -6.5", found["in_gain"]:get_value() == -6.5)

s:save_state("", false, false, false, false, false)
close_session()

s = load_session(dir, name)
assert(s, "the session does not load again")
ARDOUR.LuaAPI.usleep(200000)
local again = s:route_by_name("Spur"):nth_plugin(0)
check("reloaded: the LV2 is on the track", not again:isnil())
if not again:isnil() then checkDescriptions("reloaded", again) end

print(failures == 0 and "done" or ("done with " .. failures .. " failures"))
