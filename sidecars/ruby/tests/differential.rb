# Compares tavelbrook-ruby-engine with Ruby itself. Every case of the table is
# answered twice: by Ruby (Regexp.new, String#scan, String#gsub) and by the
# engine program over its standard input; the replies must agree.
#
# usage: ruby differential.rb ENGINE TABLE.jsonl
require "json"

engine, table = ARGV
SENTINEL_OPEN = "\u0001"
SENTINEL_CLOSE = "\u0002"

def options_for(flags)
  o = 0
  o |= Regexp::IGNORECASE if flags.include?("i")
  o |= Regexp::EXTENDED if flags.include?("x")
  o |= Regexp::MULTILINE if flags.include?("m") || flags.include?("s")
  o
end

def byte_offset(md, group = 0)
  md.string[0, md.begin(group)].bytesize
end

# The engine ties a name to its first group; Ruby reports every group per name.
def match_object(re, md)
  captures = (1...md.size).map { |i| md[i] }
  groups = {}
  re.named_captures.sort.each do |name, numbers|
    text = md[numbers.first]
    groups[name] = text unless text.nil?
  end
  { "captures" => captures, "groups" => groups, "index" => byte_offset(md), "match" => md[0] }
end

def expected_reply(c)
  begin
    re = Regexp.new(c["pattern"], options_for(c["flags"]))
  rescue RegexpError => e
    return { "error" => e.message.sub(%r{: /.*\z}m, "") }
  end
  text = c["text"]
  mds = []
  text.scan(re) { mds << $~ }
  if c["op"] == "test"
    return { "matches" => mds.map { |md| match_object(re, md) }, "status" => "ok" }
  end
  # Ruby expands the template for us; sentinels around it cut out each
  # match's own expansion from the whole result.
  marked = text.gsub(re, SENTINEL_OPEN + c["replacement"] + SENTINEL_CLOSE)
  inserted = marked.scan(/#{SENTINEL_OPEN}(.*?)#{SENTINEL_CLOSE}/m).map(&:first)
  triples = mds.each_with_index.map do |md, k|
    start = byte_offset(md)
    [start, start + md[0].bytesize, inserted[k]]
  end
  { "replacements" => triples, "result" => text.gsub(re, c["replacement"]), "status" => "ok_replace" }
end

cases = []
File.foreach(table, encoding: "UTF-8") do |line|
  next if line.strip.empty? || line.start_with?("#")
  g = JSON.parse(line)
  g["texts"].each do |text|
    base = { "pattern" => g["pattern"], "flags" => g["flags"], "text" => text }
    cases << { "name" => g["name"], "op" => "test" }.merge(base)
    g["templates"].each do |t|
      cases << { "name" => g["name"], "op" => "replace" }.merge(base).merge("replacement" => t)
    end
  end
end

requests = cases.map do |c|
  req = { "op" => c["op"], "pattern" => c["pattern"], "flags" => c["flags"], "text" => c["text"] }
  req["replacement"] = c["replacement"] if c["op"] == "replace"
  req["flavor"] = "ruby"
  JSON.generate(req) + "\n"
end

replies = IO.popen([engine], "r+", encoding: "UTF-8") do |io|
  writer = Thread.new { requests.each { |r| io.write(r) }; io.close_write }
  lines = io.readlines
  writer.join
  lines
end

failed = 0
cases.each_with_index do |c, k|
  want = expected_reply(c)
  line = replies[k]
  got = line && JSON.parse(line)
  ok =
    if want.key?("error")
      got && got["status"] == "error" &&
        got["message"].match?(/\Acompile: Onigmo error -\d+: /) &&
        got["message"].sub(/\Acompile: Onigmo error -\d+: /, "") == want["error"]
    else
      # Generating both again compares values and key order alike.
      got && JSON.generate(got) == JSON.generate(want)
    end
  next if ok
  failed += 1
  puts "FAIL #{c['name']}: #{JSON.generate(c.reject { |key, _| key == 'name' })}"
  puts "  ruby:   #{JSON.generate(want)}"
  puts "  engine: #{line.inspect}"
end
puts "#{cases.size - failed} passed, #{failed} failed"
exit(failed.zero? && replies.size == cases.size ? 0 : 1)
