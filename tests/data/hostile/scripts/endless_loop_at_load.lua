-- expect: instruction budget spent in the main chunk
-- The script never finishes loading.
while true do end
