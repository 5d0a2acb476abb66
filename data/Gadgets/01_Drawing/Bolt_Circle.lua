-- Bolt Circle: holes evenly spaced on a pitch circle round the job's centre, on the layer
-- "Bolt Circle".  The settings page (Bolt_Circle.html beside this file) starts from the values
-- kept under "BoltCircle", given in the job's units.
function main(folder)
  local job = CadDocument()
  if not job.Exists then
    MessageBox("No job is open.")
    return false
  end
  local unit = job.InMM and 1 or 1 / 25.4
  local unitName = job.InMM and "mm" or "inches"
  local settings = Registry("BoltCircle")
  local dialog = HTML_Dialog(folder .. "/Bolt_Circle.html", 380, 330, "Bolt Circle")
  dialog:AddLabelField("PitchUnits", unitName)
  dialog:AddLabelField("HoleUnits", unitName)
  dialog:AddIntegerField("Holes", settings:GetInt("Holes", 8))
  dialog:AddDoubleField("PitchDiameter", settings:GetDouble("PitchDiameter", 100 * unit))
  dialog:AddDoubleField("HoleDiameter", settings:GetDouble("HoleDiameter", 10 * unit))
  if not dialog:ShowDialog() then
    return true
  end
  local holes = dialog:GetIntegerField("Holes")
  local pitchDiameter = dialog:GetDoubleField("PitchDiameter")
  local holeDiameter = dialog:GetDoubleField("HoleDiameter")
  if holes < 1 or pitchDiameter <= 0 or holeDiameter <= 0 then
    MessageBox("Bolt Circle: the number of holes and both diameters must be above 0.")
    return false
  end
  settings:SetInt("Holes", holes)
  settings:SetDouble("PitchDiameter", pitchDiameter)
  settings:SetDouble("HoleDiameter", holeDiameter)
  local cx = job.MinX + job.Width / 2
  local cy = job.MinY + job.Height / 2
  local layer = job.LayerManager:GetLayerWithName("Bolt Circle")
  for i = 0, holes - 1 do
    local angle = 2 * math.pi * i / holes
    local x = cx + pitchDiameter / 2 * math.cos(angle)
    local y = cy + pitchDiameter / 2 * math.sin(angle)
    layer:AddObject(CreateCadContour(CreateCircle(x, y, holeDiameter / 2, 0, 0)), true)
  end
  job:Refresh2DView()
  return true
end
