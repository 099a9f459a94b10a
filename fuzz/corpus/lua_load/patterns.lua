function main()
  local s = ("key = value; other = 2"):rep(3)
  for k, v in s:gmatch("(%w+)%s*=%s*(%w+)") do coroutine.yield(k, v) end
  local t = s:gsub("%s+", " "):gsub("(%w+)", {key = "K"}):find("%f[%a]o(%a-)r", 1)
  return ("x"):rep(10), s:match("^(%a+)"), s:find("=", 1, true), ("(%b())"):len()
end
