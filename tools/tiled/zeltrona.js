// The game's level in Tiled: opens a level folder's 1.pln (with its 1.obj)
// as a map of two tile layers, "tiles" and "objects", painted with the
// folder's own pictures, and saves the map back into the two files.
// zdtool does the reading, the writing and the level check; this file only
// turns its lines into a map and back.
//
// `zdtool tiled install` puts this file into Tiled's extensions folder and
// names itself on the next line.
const zdtool = "zdtool";

function runZdtool(args, input) {
    const process = new Process();
    if (!process.start(zdtool, args))
        throw new Error(zdtool + " cannot be started: install the extension again with `zdtool tiled install`.");
    if (input !== undefined) process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        throw new Error(zdtool + " " + args.join(" ") + " did not finish within a minute.");
    }
    return { code: process.exitCode, out: process.readStdOut(), err: process.readStdErr().trim().replace(/^zdtool: /, "") };
}

// The level is the pair 1.pln and 1.obj in one folder, and Tiled names the first.
function levelFolder(fileName) {
    if (FileInfo.fileName(fileName) !== "1.pln")
        throw new Error("The game's level is the pair 1.pln and 1.obj in one folder; " +
                        FileInfo.fileName(fileName) + " is not 1.pln.");
    return FileInfo.path(fileName);
}

function readLevel(fileName) {
    const result = runZdtool(["tiled", "open", levelFolder(fileName)]);
    if (result.code !== 0) throw new Error(result.err || "zdtool could not read the level.");

    const map = new TileMap();
    const tilesets = { tiles: null, objects: null };
    const byCode = { tiles: {}, objects: {} };
    const layers = {};
    for (const line of result.out.split("\n")) {
        const f = line.split("\t");
        if (f[0] === "size") {
            map.setSize(Number(f[1]), Number(f[2]));
            map.setTileSize(Number(f[3]), Number(f[3]));
            map.orientation = TileMap.Orthogonal;
            map.backgroundColor = "#000000";  // the sky, where no tile is drawn
        } else if (f[0] === "picture") {
            const layer = f[1], code = Number(f[2]);
            if (!tilesets[layer]) {
                tilesets[layer] = new Tileset(layer);
                tilesets[layer].setTileSize(map.tileWidth, map.tileHeight);
            }
            const tile = tilesets[layer].addTile();
            tile.imageFileName = f[3];
            tile.setProperty("code", code);
            tile.type = f[4];
            byCode[layer][code] = tile;
        } else if (f[0] === "tiles" || f[0] === "objects") {
            layers[f[0]] = f[1].split(",").map(Number);
        }
    }
    for (const name of ["tiles", "objects"]) {
        map.addTileset(tilesets[name]);
        const layer = new TileLayer(name);
        layer.width = map.width;
        layer.height = map.height;
        map.addLayer(layer);
        const edit = layer.edit();
        // The files run column by column.
        layers[name].forEach((code, k) => {
            if (code !== 0) edit.setTile(Math.floor(k / map.height), k % map.height, byCode[name][code]);
        });
        edit.apply();
    }
    return map;
}

function layerNamed(map, name) {
    for (let i = 0; i < map.layerCount; ++i) {
        const layer = map.layerAt(i);
        if (layer.name === name && layer.isTileLayer) return layer;
    }
    throw new Error("The map has no tile layer named " + name + ", where the level's " + name + " are painted.");
}

// A cell's code: the picture's "code" property, or its place in the tileset
// counting from 1 for a tileset made without them. TILESETS holds the map's
// tilesets: Tiled 1.8 may let a tileset's script object go while its tiles
// are read, and tile.tileset then turns null.
function layerCodes(map, tilesets, name, notes) {
    const layer = layerNamed(map, name);
    const codes = [];
    for (let x = 0; x < map.width; ++x)
        for (let y = 0; y < map.height; ++y) {
            const tile = layer.tileAt(x, y);
            if (!tile) {
                codes.push(0);
                continue;
            }
            if (tile.tileset.name !== name)
                throw new Error("Column " + x + " row " + y + " of the " + name + " layer holds a picture of the " +
                                tile.tileset.name + " tileset; paint the " + name + " layer from the " + name +
                                " tileset.");
            const code = tile.property("code") === undefined ? tile.id + 1 : tile.property("code");
            if (!Number.isInteger(code) || code < -32768 || code > 32767)
                throw new Error("Column " + x + " row " + y + " of the " + name + " layer holds a picture whose code, " +
                                code + ", is not a whole number from -32768 to 32767.");
            if (layer.flagsAt(x, y) !== 0) notes.flipped = true;
            codes.push(code);
        }
    return codes;
}

// What Tiled shows the maker: the command line sees the console, and the
// editor lists the lines among its issues as well.
function tell(text, console_, issue) {
    console_(text);
    for (const line of text.split("\n")) if (line) issue(line);
}

// A refusal is the message Tiled shows; nothing has been written.
function refuse(text) {
    tell(text, console.error, tiled.error);
    return text;
}

function writeLevel(map, fileName) {
    let input, notes = {}, result;
    const tilesets = map.tilesets;
    try {
        if (map.infinite) return refuse("The game's level has a size of its own; this map is infinite.");
        input = "size\t" + map.width + "\t" + map.height + "\n" +
                "tiles\t" + layerCodes(map, tilesets, "tiles", notes).join(",") + "\n" +
                "objects\t" + layerCodes(map, tilesets, "objects", notes).join(",") + "\n";
        result = runZdtool(["tiled", "save", levelFolder(fileName)], input);
    } catch (e) {
        return refuse(e.message);
    }
    if (result.code !== 0) return refuse(result.err || "zdtool could not save the level.");
    const lines = result.out.split("\n");
    const verdict = lines.shift().trim(), words = lines.join("\n").trim();
    if (verdict === "refused") return refuse(words + "\nThe game would refuse this level: nothing was saved.");
    if (notes.flipped) tell("Flipped or turned pictures are saved as they are, unturned.", console.warn, tiled.warn);
    if (verdict === "problems") tell(words, console.warn, tiled.warn);
    else tell(words, console.log, tiled.log);
    return "";
}

tiled.registerMapFormat("zeltrona", {
    name: "Zeltrona level (1.pln and 1.obj)",
    extension: "pln",
    read: readLevel,
    write: writeLevel,
    outputFiles: (map, fileName) => [fileName, FileInfo.joinPaths(FileInfo.path(fileName), "1.obj")],
});
