// Reads a PNG screenshot's pixels with the browser that took it, so that no
// image library is needed: counts the distinct colours and the share of
// the camera scene's wood brown.
export async function pictureFacts(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (base64) => {
      const image = new Image();
      image.src = "data:image/png;base64," + base64;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const data = context.getImageData(0, 0, image.width, image.height).data;
      const colours = new Set();
      let brown = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
        colours.add((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        if (r > 110 && r < 200 && g > 60 && g < 130 && b > 20 && b < 90 && r > g && g > b) ++brown;
      }
      return { width: image.width, height: image.height, colours: colours.size,
               brownShare: brown / (data.length / 4) };
    }, png.toString("base64"));
  } finally {
    await page.close();
  }
}
