-- Profile Selection: an outside profile of the selected vectors through the whole material
-- with a 6 mm (1/4 inch) end mill, named "Profile 1".
function main(folder)
  local job = CadDocument()
  if not job.Exists then
    MessageBox("No job is open.")
    return false
  end
  local unit = job.InMM and 1 or 1 / 25.4
  local tool = Tool("End Mill (6 mm)", Tool.END_MILL)
  tool.ToolDia = job.InMM and 6 or 0.25
  tool.Stepdown = 3 * unit
  tool.Stepover = 2.4 * unit
  tool.FeedRate = 1000 * unit
  tool.PlungeRate = 300 * unit
  tool.RateUnits = job.InMM and Tool.MM_MIN or Tool.INCHES_MIN
  tool.SpindleSpeed = 18000
  tool.ToolNumber = 1
  local profile = ProfileParameterData()
  profile.StartDepth = 0
  profile.CutDepth = MaterialBlock().Thickness
  profile.ProfileSide = ProfileParameterData.PROFILE_OUTSIDE
  local id = ToolpathManager():CreateProfilingToolpath("Profile 1", tool, profile, RampingData(),
                                                        LeadInOutData(), ToolpathPosData(), true, true)
  return id ~= nil
end
