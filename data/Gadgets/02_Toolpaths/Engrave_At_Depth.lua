-- Engrave At Depth: the selected vectors followed by a 90 degree V-bit 1 mm (0.04 inch) deep.
function main(folder)
  local job = CadDocument()
  if not job.Exists then
    MessageBox("No job is open.")
    return false
  end
  local unit = job.InMM and 1 or 1 / 25.4
  local vectors = CreateCopyOfSelectedContours(false, false, 0.01 * unit)
  if vectors == nil or vectors.IsEmpty then
    MessageBox("Engrave At Depth: select the vectors to engrave first.")
    return false
  end
  local tool = Tool("V-Bit (90 degrees)", Tool.VBIT)
  tool.VBit_Angle = 90
  tool.ToolDia = job.InMM and 12 or 0.5
  tool.Stepdown = 2 * unit
  tool.FeedRate = 1000 * unit
  tool.PlungeRate = 300 * unit
  tool.RateUnits = job.InMM and Tool.MM_MIN or Tool.INCHES_MIN
  local options = ExternalToolpathOptions()
  options.StartDepth = 1 * unit
  options.CreatePreview = true
  local toolpath = ExternalToolpath("Engrave At Depth", tool, ToolpathPosData(), options, vectors)
  if toolpath:Error() then
    MessageBox("Engrave At Depth: no toolpath could be made from the selection.")
    return false
  end
  return ToolpathManager():AddExternalToolpath(toolpath)
end
