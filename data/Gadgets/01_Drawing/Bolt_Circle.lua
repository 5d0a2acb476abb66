-- Bolt Circle: holes evenly spaced on a pitch circle round the job's centre, on the layer
-- "Bolt Circle".  The settings are kept under "BoltCircle" and given in the job's units.
function main(folder)
  local job = CadDocument()
  if not job.Exists then
    MessageBox("No job is open.")
    return false
  end
  local unit = job.InMM and 1 or 1 / 25.4
  local settings = Registry("BoltCircle")
  local holes = settings:GetInt("Holes", 8)
  local pitchDiameter = settings:GetDouble("PitchDiameter", 100 * unit)
  local holeDiameter = settings:GetDouble("HoleDiameter", 10 * unit)
  if holes < 1 or pitchDiameter <= 0 or holeDiameter <= 0 then
    MessageBox("Bolt Circle: the number of holes and both diameters must be above 0.")
    return false
  end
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
