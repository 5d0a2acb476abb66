-- Job Info: the open job's size, units and material in one message.
function main(folder)
  local job = CadDocument()
  if not job.Exists then
    MessageBox("No job is open.")
    return false
  end
  local block = MaterialBlock()
  local units = job.InMM and "mm" or "inches"
  MessageBox(string.format("Job: %.3f x %.3f %s\nMaterial thickness: %.3f %s",
                           job.Width, job.Height, units, block.Thickness, units))
  return true
end
