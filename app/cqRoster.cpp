// The roster: the built-in opponents and players, and the profile links.
#include "app/cqRoster.h"

#include <cstring>

namespace {

// The built-in records: nickname, second name, description, low bet, high
// bet, room, reserved, own index, picture, rating, rank index, last word.
const cqRosterEntry kBuiltInRoster[kRosterCount] = {
    {"Patch", "Desmond Larkhill",
     "Wears an eye patch he does not need. Claims it helps him sight the long pots, and on a good night you might believe him.",
     50, 320, 1, 0, 0, 0, 1250, 1, 0},  // 0
    {"Silk", "Evangeline Marrow",
     "Never raises her voice and never misses a cut. Her cue case is older than most of the players in the room.",
     420, 1335, 4, 0, 1, 1, 2065, 4, 0},  // 1
    {"Ledger", "Horace Pennywhistle",
     "An accountant by day who keeps a notebook of every shot you take. He knows your percentages better than you do.",
     1390, 6805, 3, 0, 2, 2, 1980, 3, 0},  // 2
    {"Pockets", "Timmy Odgers",
     "Empties his pockets onto the rail before every rack: keys, lint, a lucky button. Plays for fun and loses for fun.",
     75, 115, 0, 0, 3, 3, 1000, 0, 0},  // 3
    {"Big Nell", "Nell Harrowgate",
     "Runs the tables at Kelvane and everyone in the bar knows it. Beat her and the road to Drossway opens.",
     500, 500, 0, 0, 4, 4, 1250, 1, 0},  // 4
    {"Viper", "Rocco Stellini",
     "Strikes fast and walks away before the balls stop rolling. Hates slow players and lets them know it.",
     540, 1770, 4, 0, 5, 5, 2075, 4, 0},  // 5
    {"Professor", "Aldous Fenwick",
     "Lectures on angles while he shoots them. Retired from teaching geometry and never stopped.",
     1040, 4710, 3, 0, 6, 6, 1945, 3, 0},  // 6
    {"Dusty", "Clem Barrow",
     "Farmhand who comes to town on Fridays. Chalks his cue with whatever is to hand, sometimes even the chalk.",
     75, 300, 0, 0, 7, 7, 1200, 0, 0},  // 7
    {"Tinker", "Morris Able",
     "Fixes everything in the hall, from the jukebox to the cushions. Knows exactly which pocket rattles.",
     175, 795, 1, 0, 8, 8, 1445, 1, 0},  // 8
    {"Duchess", "Lavinia Crane-Holt",
     "Arrives with a driver and plays in gloves. Her bets are as cool as her safeties.",
     4210, 20175, 4, 0, 9, 9, 2220, 4, 0},  // 9
    {"Ironside", "Gunnar Halvorsen",
     "A former ship's engineer with forearms like mooring posts. Breaks so hard the rack seems to flinch.",
     135, 380, 4, 0, 10, 10, 2030, 4, 0},  // 10
    {"The Baron", "Maximilian Ashcombe",
     "Champion of Quillshore for eleven straight seasons. He has never been seen to smile at a table, or to lose at one.",
     100000, 100000, 5, 0, 11, 11, 2250, 5, 0},  // 11
    {"Razor", "Dominic Kell",
     "Thin, sharp and precise. Shaves the object ball so fine you wonder if it was touched at all.",
     275, 830, 4, 0, 12, 12, 2050, 4, 0},  // 12
    {"Skittles", "Brenda Moss",
     "Came in to play skittles and found a pool table instead. Still hits every ball as if it were a pin.",
     30, 90, 0, 0, 13, 13, 1055, 0, 0},  // 13
    {"Lefty", "Owen Pargeter",
     "Plays left-handed, eats left-handed, argues left-handed. Good enough to make the regulars nervous.",
     25, 75, 0, 0, 14, 14, 1040, 0, 0},  // 14
    {"Monsoon", "Arjun Desai",
     "Quiet until the break, then everything happens at once. Once ran out three racks during a blackout.",
     2685, 11605, 4, 0, 15, 15, 2175, 4, 0},  // 15
    {"Velvet", "Celeste Dumont",
     "Speaks softly and spins the cue ball softer. Her draw shots come back as if they were called home.",
     1625, 6350, 4, 0, 16, 16, 2135, 4, 0},  // 16
    {"Judge", "Winston Harcourt",
     "A retired magistrate who still weighs every shot. Rules on disputed fouls whether asked or not.",
     180, 515, 3, 0, 17, 17, 1785, 3, 0},  // 17
    {"Stoker", "Bertram Coles",
     "Fed boilers on the night trains for thirty years. Plays every shot with the same slow, even heat.",
     675, 2740, 3, 0, 18, 18, 1900, 3, 0},  // 18
    {"Minnow", "Fergus Lytle",
     "Small, quick and easily underestimated. Has swallowed bigger fish than you.",
     95, 280, 2, 0, 19, 19, 1545, 2, 0},  // 19
    {"Cobra", "Yusuf Karaman",
     "Hypnotic pre-shot routine, deadly follow-through. Opponents tend to watch him rather than the balls.",
     1865, 7480, 4, 0, 20, 20, 2145, 4, 0},  // 20
    {"Magpie", "Delphine Corvin",
     "Collects shiny things: rings, coins, other people's money. Steals games with safeties you never saw coming.",
     4595, 22495, 4, 0, 21, 21, 2230, 4, 0},  // 21
    {"Granite", "Olaf Brenner",
     "Has not changed his expression in twenty years. Neither has his stroke.",
     195, 570, 4, 0, 22, 22, 2040, 4, 0},  // 22
    {"Sparrow", "Lily Thistlewood",
     "Light on her feet and light on the cue ball. Hops round the table finding angles others miss.",
     215, 815, 2, 0, 23, 23, 1625, 2, 0},  // 23
    {"Moose", "Harold Brankstone",
     "Enormous, gentle and apologetic. Says sorry after every good shot, which is most of them.",
     250, 900, 1, 0, 24, 24, 1490, 1, 0},  // 24
    {"Rusty", "Neville Cobb",
     "Has not played seriously in years and it shows, until about the third rack.",
     25, 65, 1, 0, 25, 25, 1265, 1, 0},  // 25
    {"Chalky", "Percy Dunmore",
     "Leaves blue fingerprints on everything. His cue tip has more chalk on it than leather.",
     50, 200, 0, 0, 26, 26, 1140, 0, 0},  // 26
    {"Domino", "Marcus Okafor",
     "Believes one good shot leads to the next. Once his run starts, the whole table falls.",
     600, 3000, 2, 0, 27, 27, 1740, 2, 0},  // 27
    {"Moth", "Ivy Calloway",
     "Only plays after dark, and always at the table under the brightest lamp.",
     105, 325, 2, 0, 28, 28, 1555, 2, 0},  // 28
    {"Sterling", "Rupert Vane",
     "Everything he owns is silver: watch, lighter, cue ferrule. He spends like it, too.",
     950, 4205, 3, 0, 29, 29, 1935, 3, 0},  // 29
    {"The Admiral", "Cornelius Blackwood",
     "Rules Sallowmere from the corner table like the deck of a flagship. The way to Tarrowick goes through him.",
     15000, 15000, 3, 0, 30, 30, 2000, 4, 0},  // 30
    {"Frost", "Ingrid Fjellang",
     "Plays in silence and wins in silence. The room feels colder when she takes the table.",
     3155, 14130, 4, 0, 31, 31, 2190, 4, 0},  // 31
    {"Scooter", "Danny Petrakis",
     "Arrives on a moped, leaves on a moped, and shoots like he is late for something.",
     420, 1905, 2, 0, 32, 32, 1695, 2, 0},  // 32
    {"Pickles", "Gordon Birtwhistle",
     "Runs the corner shop and brings a jar of pickles to every match. Nobody knows why, and nobody asks.",
     45, 150, 1, 0, 33, 33, 1325, 1, 0},  // 33
    {"Maestro", "Vittorio Bellandi",
     "A conductor who treats every rack as a symphony. Waves his cue in time before the final ball.",
     460, 1700, 3, 0, 34, 34, 1865, 3, 0},  // 34
    {"Lockjaw", "Clive Ransome",
     "Clamps a matchstick in his teeth and will not say a word until the match is over. A tight safety player.",
     515, 1960, 3, 0, 35, 0, 1875, 3, 0},  // 35
    {"Saint", "Benedict Orme",
     "Swears he only plays for the chapel roof fund. That roof must be solid gold by now.",
     195, 580, 3, 0, 36, 1, 1795, 3, 0},  // 36
    {"Tango", "Paloma Reyes",
     "A dance teacher who moves round the table in smooth, measured steps. Her position play never misses a beat.",
     610, 2415, 3, 0, 37, 2, 1890, 3, 0},  // 37
    {"Breezy", "Callum Fairweather",
     "Cheerful whatever the score. Whistles while he plays, which is less charming than he thinks.",
     85, 245, 2, 0, 38, 3, 1535, 2, 0},  // 38
    {"Knuckles", "Frankie Doyle",
     "A retired boxer who cracks his knuckles before each shot. Still leads with his right.",
     495, 2345, 2, 0, 39, 4, 1715, 2, 0},  // 39
    {"Teach", "Hazel Pendry",
     "A schoolteacher who marks your shots out of ten. Rarely gives more than a six.",
     280, 1140, 2, 0, 40, 5, 1650, 2, 0},  // 40
    {"Badger", "Norman Stubbs",
     "Grey-streaked, stubborn and bad-tempered when disturbed. Digs in on defence and will not be moved.",
     555, 2715, 2, 0, 41, 6, 1730, 2, 0},  // 41
    {"Phantom", "Julian Ashe",
     "Nobody sees him arrive. He takes the money and is gone before the lights come up.",
     60, 150, 4, 0, 42, 7, 2000, 4, 0},  // 42
    {"Buttons", "Maisie Clough",
     "A seamstress with steady hands and a sharp eye. Stitches her runs together one careful pot at a time.",
     150, 655, 1, 0, 43, 8, 1430, 1, 0},  // 43
    {"Marbles", "Ollie Fenn",
     "Was the schoolyard marbles champion and never really moved on. Loves a crowded table.",
     340, 1450, 2, 0, 44, 9, 1670, 2, 0},  // 44
    {"Sphinx", "Nadia Farouk",
     "Answers every question with a riddle and every shot with a better one.",
     385, 1365, 3, 0, 45, 10, 1850, 3, 0},  // 45
    {"Boots", "Walter Greaves",
     "A cattle dealer in muddy boots and a good suit. Bargains hard over the stake.",
     165, 455, 3, 0, 46, 11, 1775, 3, 0},  // 46
    {"Clockwork", "Ernst Weber",
     "Takes exactly the same time over every shot. You could set your watch by him, and some do.",
     150, 375, 3, 0, 47, 12, 1750, 3, 0},  // 47
    {"Sunny", "Rosa Delgado",
     "Always smiling, even when she is taking your money. Especially then.",
     70, 250, 1, 0, 48, 13, 1355, 1, 0},  // 48
    {"Noodle", "Kevin Tran",
     "Works the late shift at the noodle bar and plays on his break. Loose wrists, surprising power.",
     130, 550, 1, 0, 49, 14, 1415, 1, 0},  // 49
    {"Mirage", "Selim Haddad",
     "The shot you think you have left him is never the shot he plays.",
     235, 735, 3, 0, 50, 15, 1810, 3, 0},  // 50
    {"Doorstop", "Gary Plimmer",
     "Stands where everyone trips over him and plays about as well as a doorstop. Generous with his money.",
     25, 70, 0, 0, 51, 16, 1030, 0, 0},  // 51
    {"Hammer", "Brock Dalloway",
     "Breaks like a demolition crew and pots like a carpenter. Does not believe in soft shots.",
     2395, 10105, 4, 0, 52, 17, 2165, 4, 0},  // 52
    {"Biscuit", "Doreen Kettle",
     "Brings a tin of home-made biscuits to every game, and offers you one just as you get down on a shot.",
     25, 65, 0, 0, 53, 18, 1015, 0, 0},  // 53
    {"Noddy", "Terry Blaine",
     "Nods off between shots. Wakes up just in time to miss.",
     45, 170, 0, 0, 54, 19, 1125, 0, 0},  // 54
    {"Kingpin", "Leopold Grange",
     "Owns half of Drossway and plays as if he owns the other half. Win here and the doors of Mirrowgate open.",
     1500, 1500, 1, 0, 55, 20, 1500, 2, 0},  // 55
    {"Mamba", "Kwame Ofori",
     "Coils over the cue, then strikes faster than the eye can follow. Black suit, black cue, black mood.",
     1005, 3610, 4, 0, 56, 21, 2105, 4, 0},  // 56
    {"Gravy", "Stanley Pugh",
     "A cook at the transport cafe with a grease spot on every shirt. Lays it on thick with the cue ball.",
     35, 105, 1, 0, 57, 22, 1295, 1, 0},  // 57
    {"Compass", "Astrid Nyquist",
     "A former navigator who plots every shot with a pencil and a ruler in her head.",
     135, 450, 2, 0, 58, 23, 1580, 2, 0},  // 58
    {"Sprout", "Billy Gorman",
     "Seventeen, skinny and certain he is the next champion. Not there yet.",
     90, 300, 0, 0, 59, 24, 1225, 0, 0},  // 59
    {"Shadow", "Lucien Marr",
     "Always behind the ball you need. A master of the snooker and the slow squeeze.",
     835, 2915, 4, 0, 60, 25, 2095, 4, 0},  // 60
    {"Whiskers", "Albert Finchley",
     "Grows his moustache for luck and strokes it before every shot. So far the moustache is winning.",
     25, 60, 0, 0, 61, 26, 1000, 0, 0},  // 61
    {"Lucky Jim", "James Harbottle",
     "Fluked his way into Mirrowgate and keeps on fluking. Nobody can work out how.",
     75, 195, 2, 0, 62, 27, 1510, 2, 0},  // 62
    {"Bumble", "Rodney Wicks",
     "Clumsy, cheerful and forever knocking over drinks. Now and then he knocks in a ball as well.",
     70, 300, 0, 0, 63, 28, 1185, 0, 0},  // 63
    {"Spinner", "Hugo Larch",
     "Puts side on everything, the straight ones included. Sometimes it even works.",
     120, 390, 2, 0, 64, 29, 1570, 2, 0},  // 64
    {"Tempest", "Morwenna Tregarth",
     "A fisherman's daughter with a temper like the winter sea. Her break can be heard out in the street.",
     2120, 8725, 4, 0, 65, 30, 2155, 4, 0},  // 65
    {"Weasel", "Sid Nettles",
     "Sly, fast-talking and always looking for an edge. Keep an eye on the score sheet.",
     460, 2130, 2, 0, 66, 31, 1705, 2, 0},  // 66
    {"Tiptoe", "Penelope Ashdown",
     "A former ballerina who touches the table with nothing but her fingertips. Delicate on the cue ball too.",
     80, 220, 2, 0, 67, 32, 1525, 2, 0},  // 67
    {"Lantern", "Amos Hartigan",
     "A lighthouse keeper who plays by lamplight. Sees lines on the cloth that others cannot.",
     150, 390, 3, 0, 68, 33, 1760, 3, 0},  // 68
    {"Goldfinch", "Beatrice Yarrow",
     "Bright, quick and a little vain. Dresses in yellow so you remember who beat you.",
     575, 2245, 3, 0, 69, 34, 1885, 3, 0},  // 69
    {"Rook", "Gideon Black",
     "Chess club champion who plans five shots ahead and will sacrifice a ball to win the rack.",
     910, 3980, 3, 0, 70, 0, 1930, 3, 0},  // 70
    {"Bulldog", "Reginald Pratt",
     "Short, broad and impossible to shake off. Grinds out racks until you give up.",
     1235, 5855, 3, 0, 71, 1, 1965, 3, 0},  // 71
    {"Pudding", "Martin Ebbs",
     "Orders dessert before the match and again at half time. Surprisingly good on the cut shots.",
     40, 150, 0, 0, 72, 2, 1115, 0, 0},  // 72
    {"Wildcard", "Jasper Quince",
     "Nobody knows which shot he will play, least of all Jasper. Brilliant one rack, baffling the next.",
     265, 855, 3, 0, 73, 3, 1820, 3, 0},  // 73
    {"Diamond", "Serena Blake",
     "A jeweller's daughter with an eye for flaws. Finds the one weakness in your safety every time.",
     680, 2300, 4, 0, 74, 4, 2085, 4, 0},  // 74
    {"Crumbs", "Dennis Finn",
     "Eats crisps between shots and leaves the evidence on the rail. Pots well when he remembers to wipe his hands.",
     95, 370, 1, 0, 75, 5, 1385, 1, 0},  // 75
    {"Spanner", "Ray Holcombe",
     "A garage mechanic who plays in his overalls. Tightens up under pressure, in the good way.",
     30, 85, 1, 0, 76, 6, 1280, 1, 0},  // 76
    {"Ginger", "Fiona McBride",
     "Red hair, red cue and a red-hot temper when the balls roll wrong.",
     225, 900, 1, 0, 77, 7, 1475, 1, 0},  // 77
    {"Stretch", "Lionel Tallis",
     "Six foot eight. Never needs the rest and never lets you forget it.",
     195, 720, 2, 0, 78, 8, 1615, 2, 0},  // 78
    {"Corky", "Maureen Delaney",
     "Barmaid at the Drossway Arms who learned the game from the regulars and now wins back their tips.",
     115, 465, 1, 0, 79, 9, 1400, 1, 0},  // 79
    {"Harpoon", "Magnus Skarholt",
     "A whaler's grandson who spears long pots from the far end of the table.",
     410, 1475, 3, 0, 80, 10, 1855, 3, 0},  // 80
    {"Empress", "Ottilie Varga",
     "Holds court at the private table of Tarrowick. Nobody reaches Quillshore without getting past her.",
     50000, 50000, 4, 0, 81, 11, 2250, 5, 0},  // 81
    {"Cinders", "Ella Ashworth",
     "Cleaned the hall at night until she started beating the members. Now they clean up after her.",
     160, 435, 3, 0, 82, 12, 1770, 3, 0},  // 82
    {"Twitch", "Nigel Sprockett",
     "Nervous, fidgety and forever re-chalking. His cue arm has a mind of its own.",
     55, 225, 0, 0, 83, 13, 1155, 0, 0},  // 83
    {"Maverick", "Cole Brannigan",
     "Ignores the percentage shot on principle. Wins often enough to keep doing it.",
     3840, 18000, 4, 0, 84, 14, 2210, 4, 0},  // 84
    {"Bishop", "Ambrose Lyle",
     "Moves only on the diagonal, or so it seems. His bank shots are a sermon on angles.",
     1500, 7500, 3, 0, 85, 15, 1990, 3, 0},  // 85
    {"Jukebox", "Dean Rollins",
     "Picks the music, then plays to the beat. Slow songs are bad news for his opponents.",
     80, 300, 1, 0, 86, 16, 1370, 1, 0},  // 86
    {"Paddles", "Gwen Porter",
     "A canoeing instructor with shoulders to match. Big stroke, bigger follow-through.",
     75, 190, 2, 0, 87, 17, 1500, 2, 0},  // 87
    {"Spectre", "Vaughan Crowe",
     "Pale, silent and dressed in grey. Haunts the back room of Sallowmere until closing.",
     340, 1170, 3, 0, 88, 18, 1840, 3, 0},  // 88
    {"Blizzard", "Katya Volkova",
     "Plays a freezing safety game and snows you under with snookers.",
     3490, 15995, 4, 0, 89, 19, 2200, 4, 0},  // 89
    {"Hiccup", "Wendy Parsley",
     "Hiccups whenever she is nervous, which is whenever she is winning.",
     30, 95, 0, 0, 90, 20, 1070, 0, 0},  // 90
    {"Turnip", "Fred Ploughman",
     "A market gardener with big hands and bigger boots. Shoots straight and talks about soil.",
     195, 900, 1, 0, 91, 21, 1460, 1, 0},  // 91
    {"Vulture", "Silas Grieve",
     "Waits for your mistake, then picks the table clean.",
     5000, 25000, 4, 0, 92, 22, 2240, 4, 0},  // 92
    {"Stiletto", "Valentina Serra",
     "Thin cue, thin smile, thin margins. Cuts the ball so fine it barely moves, but it always drops.",
     1400, 5325, 4, 0, 93, 23, 2125, 4, 0},  // 93
    {"Hopscotch", "Tilly Marsh",
     "Bounces from shot to shot without a plan. The regulars of Mirrowgate still cannot read her.",
     240, 940, 2, 0, 94, 24, 1635, 2, 0},  // 94
    {"Longbow", "Edwin Fletcher",
     "Archery club captain who sights down the cue like an arrow. Deadly on the long straight pots.",
     750, 3125, 3, 0, 95, 25, 1910, 3, 0},  // 95
    {"Nightjar", "Cassius Ware",
     "Only ever seen after midnight. Sings softly to himself while he clears the table.",
     1285, 6155, 3, 0, 96, 26, 1970, 3, 0},  // 96
    {"Gumboots", "Angus Kinloch",
     "A shepherd from the hills who plays in wellingtons. Patient, canny and hard to rattle.",
     385, 1705, 2, 0, 97, 27, 1685, 2, 0},  // 97
    {"Countess", "Irina Belovska",
     "Old money and older manners. Beats you politely, then pours the tea.",
     825, 3525, 3, 0, 98, 28, 1920, 3, 0},  // 98
    {"Tadpole", "Simon Pike",
     "The youngest regular at Drossway. Wriggles out of trouble with shots he should never have made.",
     55, 190, 1, 0, 99, 29, 1340, 1, 0},  // 99
    {"Ringmaster", "Barnaby Sloane",
     "Runs Mirrowgate like a circus, with himself as the main act. Beat him to walk into Sallowmere.",
     5000, 5000, 2, 0, 100, 30, 1750, 3, 0},  // 100
    {"Sabre", "Dmitri Sokolin",
     "A fencing master who stands side-on to the table. Thrust, parry, pot.",
     70, 180, 4, 0, 101, 31, 2010, 4, 0},  // 101
    {"Waffles", "Colin Parfitt",
     "Talks non-stop about nothing at all. By the end of his sentence you have lost track of the score.",
     35, 120, 0, 0, 102, 32, 1085, 0, 0},  // 102
    {"Scarecrow", "Jeb Hollins",
     "All elbows and straw-coloured hair. Frightens off the easy pots, then sinks the hard ones.",
     175, 630, 2, 0, 103, 33, 1605, 2, 0},  // 103
    {"Dumpling", "Mei Lin Cho",
     "The cheerful cook from the dim sum place, with a surprisingly wicked screw-back.",
     40, 125, 1, 0, 104, 34, 1310, 1, 0},  // 104
    {"Tuppence", "Agnes Piper",
     "Bets small and wins small. Has been playing for pennies since before you were born.",
     65, 280, 0, 0, 105, 0, 1170, 0, 0},  // 105
    {"Bedpost", "Joe Dozier",
     "Leans on the table between shots as if it were a bed. Has never finished a match fully awake.",
     40, 140, 0, 0, 106, 1, 1100, 0, 0},  // 106
    {"Jackal", "Victor Strand",
     "Runs with a crowd of hangers-on who laugh at every shot you miss.",
     95, 255, 4, 0, 107, 2, 2020, 4, 0},  // 107
    {"Beanpole", "Archie Wendle",
     "Tall, thin and still growing. Crouches so low for each shot that he nearly lies on the cloth.",
     100, 300, 0, 0, 108, 3, 1240, 0, 0},  // 108
    {"Falcon", "Amara Osei",
     "Keen-eyed and quick to pounce. Spots the one open pocket on a crowded table.",
     300, 1000, 3, 0, 109, 4, 1830, 3, 0},  // 109
    {"Sawdust", "Len Joiner",
     "A carpenter who measures twice and pots once. Smells faintly of pine.",
     25, 60, 1, 0, 110, 5, 1250, 1, 0},  // 110
    {"Monocle", "Percival Dray",
     "Wears a monocle to read the table, and drops it in surprise whenever he misses, which is rarely.",
     220, 675, 3, 0, 111, 6, 1805, 3, 0},  // 111
    {"Thunder", "Tobias Rumbold",
     "The loudest break in Tarrowick. Rattles the chandeliers and the nerves of whoever is next.",
     1195, 4420, 4, 0, 112, 7, 2115, 4, 0},  // 112
    {"Muffin", "Sally Crumb",
     "Bakes through the night and plays pool before bed. Soft touch, doughy safety play.",
     80, 300, 0, 0, 113, 8, 1210, 0, 0},  // 113
    {"Tumbleweed", "Clay Hatcher",
     "Drifted in from nowhere with a battered cue and a dusty hat. Rolls along until the balls run out.",
     150, 515, 2, 0, 114, 9, 1590, 2, 0},  // 114
    {"Juggler", "Niko Varis",
     "Keeps three cubes of chalk in the air while he waits his turn. His cue ball control is just as showy.",
     310, 1290, 2, 0, 115, 10, 1660, 2, 0},  // 115
    {"Oracle", "Cassandra Vale",
     "Predicts how every rack will end before the break. Annoyingly, she is usually right.",
     1135, 5260, 3, 0, 116, 11, 1955, 3, 0},  // 116
    {"Drifter", "Nathan Coyle",
     "Travels from hall to hall with everything he owns in a cue case. Plays anyone, anywhere, for the right money.",
     100, 1000, 1, 0, 117, 12, 1450, 1, 0},  // 117
    {"Fizz", "Poppy Hale",
     "Full of bubbly energy and fizzing side spin. Runs out of steam long before the balls do.",
     -1, -1, 0, 0, 118, 13, 1080, 0, 0},  // 118
    {"Bramble", "Heath Thornton",
     "Prickly and hard to get through. Plays more safeties than pots.",
     -1, -1, 1, 0, 119, 14, 1320, 1, 0},  // 119
    {"Copper", "Patrick Kenning",
     "An off-duty policeman who keeps a close watch on the rules, and on your feet.",
     -1, -1, 0, 0, 120, 15, 1190, 0, 0},  // 120
    {"Marlin", "Santiago Ruiz",
     "A deep-sea angler who plays the long game and reels in the match slowly.",
     -1, -1, 2, 0, 121, 16, 1560, 2, 0},  // 121
    {"Pepper", "Nora Mace",
     "Small and fiery. Seasons every shot with a touch too much spin.",
     -1, -1, 2, 0, 122, 17, 1680, 2, 0},  // 122
    {"Anchor", "Hamish Tull",
     "Heavy, steady and never drifts off his line.",
     -1, -1, 3, 0, 123, 18, 1830, 3, 0},  // 123
    {"Quicksilver", "Remy Laurent",
     "Nobody shoots faster, and nobody complains louder when the balls refuse to go.",
     -1, -1, 3, 0, 124, 19, 1900, 3, 0},  // 124
    {"Owl", "Theodora Blythe",
     "Peers over her spectacles at the table for a long time, then plays the perfect shot.",
     -1, -1, 3, 0, 125, 20, 1975, 3, 0},  // 125
    {"Jester", "Piers Motley",
     "Plays trick shots even when a plain pot will do. Laughs loudest at his own misses.",
     -1, -1, 1, 0, 126, 21, 1260, 1, 0},  // 126
    {"Lodestar", "Selene Ardent",
     "Steers every rack towards the same finish. The best of the wanderers, and the hardest to find.",
     -1, -1, 4, 0, 127, 22, 2060, 4, 0},  // 127
    {"Player 1", "", "", -1, -1, 0, 0, 128, 0, 1200, 0, 0},  // 128
    {"Player 2", "", "", -1, -1, 0, 0, 129, 0, 1200, 0, 0},  // 129
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 130
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 131
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 132
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 133
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 134
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 135
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 136
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 137
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 138
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 139
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 140
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 141
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 142
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 143
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 144
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 145
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 146
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 147
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 148
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 149
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 150
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 151
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 152
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 153
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 154
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 155
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 156
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 157
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 158
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 159
    {"", "", "", -1, -1, 0, 0, 255, 0, 200, 0, 0},  // 160
};

}  // namespace

// Indexed by room number 0-5, each value is a built-in roster index whose record names that same
// room. Entries 4, 55, 100, 30, 81 and 11 carry rooms 0 to 5 in that order. Each of these records
// has equal low and high bets, rising 500, 1500, 5000, 15000, 50000 and 100000.
const uint8_t kRoomBoss[kRoomCount] = {4, 55, 100, 30, 81, 11};

// Reads the fixed table, not a cqRoster's block, so it sees no profile links and no career
// nickname.
const cqRosterEntry& BuiltInRosterEntry(uint32_t index) {
    // An index at or past kRosterCount is clamped to the last record instead of being read out of
    // bounds, so BuiltInRosterEntry(100000) returns record kRosterCount - 1.
    return kBuiltInRoster[index < kRosterCount ? index : kRosterCount - 1];
}

// Allocates kRosterCapacity records and fills them at once through Build, so every Get returns a
// filled record before any profile is linked. Profile names and the career nickname are attached
// only later, by LinkProfiles.
cqRoster::cqRoster() : m_Block(new cqRosterEntry[kRosterCapacity]) { Build(); }

// Resets every slot to its built-in record and blanks each slot past kRosterCount with empty
// texts, bets of -1, own index 255 and rating 0. Because it reassigns whole records, it also drops
// the nickname pointers that LinkProfiles set, so a Build after linking needs LinkProfiles again.
void cqRoster::Build() {
    // The records are copied by value, so their text fields point at the table's string literals.
    // The extra slots get rating 0, while the table's own empty slots hold 200; Get never returns
    // the extra slots.
    for (uint32_t i = 0; i < kRosterCapacity; ++i)
        m_Block[i] = i < kRosterCount ? kBuiltInRoster[i]
                                      : cqRosterEntry{"", "", "", -1, -1, 0, 0, 255, 0, 0, 0, 0};
    // Clearing the whole buffer leaves the career nickname empty and terminated. Once LinkProfiles
    // points the career player's slot at this buffer, that slot reads as an empty name until
    // SetCareerNickname fills it.
    std::memset(m_CareerNickname, 0, sizeof m_CareerNickname);
}

// Writes each of the kProfileCount profiles into roster slot kRosterFirstProfile + i, replacing
// the name, own index, reserved field, rating, rank index and last word. Bets, room, second name,
// description and picture keep what Build put there. It must run after Build, because Build
// overwrites these slots.
void cqRoster::LinkProfiles(const cqProfiles& profiles) {
    for (uint32_t i = 0; i < kProfileCount; ++i) {
        const cqPlayerProfile& p = profiles[i];
        // Slots are reached directly in m_Block, not through Get, so a slot at kRosterCount or
        // beyond is still written even though Get will not return it.
        cqRosterEntry& e = m_Block[kRosterFirstProfile + i];
        // nickname is a pointer (StartGame tests it against nullptr), so the slot shares the
        // storage behind the profile's name instead of copying it. Later edits to that name show
        // through here, and the storage must stay alive while the roster uses the slot.
        e.nickname = p.name;
        // Takes the profile's roster index in place of the built-in own index. In the table that
        // index equals the slot number for records 0-129 and is 255 for the blank slots.
        e.ownIndex = p.rosterIndex;
        e.reserved = 0;
        // The profile's rating goes in unchanged. Built-in ratings run from 1000 to 2250, so a
        // profile at 1200 sits in RatingBand 0, below its first threshold of 1250.
        e.rating = p.rating;
        // A rank index outside 0-5 (the profiles' stored default is 1200)
        // would give a computer skill far past the scale.
        e.rankIndex = p.rankIndex <= 5 ? p.rankIndex : 0;
        // lastLow forms the low part and lastHigh is shifted up 16 bits above it. For example,
        // lastLow 3 with lastHigh 2 gives 0x00020003, which is 131075.
        e.last = static_cast<uint32_t>(p.lastLow) | (static_cast<uint32_t>(p.lastHigh) << 16);
    }
    // This is set after the loop, so the career player's slot names the roster's own buffer even
    // if it lies in the profile range. SetCareerNickname then changes what this slot shows without
    // another link.
    m_Block[kRosterCareerPlayer].nickname = m_CareerNickname;
}

// Bounded by kRosterCount, not kRosterCapacity, so slots from the built-in count up to capacity,
// and any larger index, give nullptr. StartGame's player naming checks for that before reading the
// nickname.
cqRosterEntry* cqRoster::Get(uint32_t index) {
    return index < kRosterCount ? &m_Block[index] : nullptr;
}

// Same bound as the non-const Get, for read-only callers.
const cqRosterEntry* cqRoster::Get(uint32_t index) const {
    return index < kRosterCount ? &m_Block[index] : nullptr;
}

// Zeroes the whole buffer before copying, so a shorter name leaves no tail of the previous one,
// and a null name leaves the nickname empty.
void cqRoster::SetCareerNickname(const char* name) {
    std::memset(m_CareerNickname, 0, sizeof m_CareerNickname);
    if (!name) return;
    // strnlen stops at the buffer size minus one, so the last byte is never written. With a
    // 16-byte buffer, a 20-character name keeps its first 15 characters.
    const size_t n = strnlen(name, sizeof m_CareerNickname - 1);
    // Copies exactly n bytes with no terminator. The terminating zero comes from the memset above,
    // which is why that clear must come first.
    std::memcpy(m_CareerNickname, name, n);
}
